/*
 * Holds a script that picks text, markup, attributes and links out of HTML pages by short selector
 * rules, and hands it out as bytes. The script is an expression that yields a function; calling
 * that function with cheerio installs pdfh, pd, pdfa and joinUrl as globals. A rule call fetches
 * the page's parsed document, completes the rule with indexes, walks its steps through withChain
 * and turns the selection into strings. Parsed pages and earlier selections are shared between
 * calls, so a step that removes nodes has to work on copies that are swapped out again before the
 * call returns.
 */
#include "scripting/js_rule_library.h"

namespace vorlu {

namespace {

// Kept as one text so every engine runs the same rules. The last few parsed pages are kept in
// the engine's own heap (so they count toward its memory limit and go with it), keyed by the
// page text; rules that remove nodes work on copies of the nodes they selected, so a kept
// document is the same after every call.
constexpr char kRules[] = R"JS((function (cheerio) {
  'use strict';
  const INDEX_MARKS = [':eq', ':lt', ':gt', ':first', ':last', 'body', '#'];

  // The first mark found decides: a positional one always, "body" and "#" only at the start.
  function hasIndex(step) {
    if (!step) return false;
    for (let i = 0; i < INDEX_MARKS.length; ++i) {
      const mark = INDEX_MARKS[i];
      if (step.indexOf(mark) >= 0) return i < 5 || step.startsWith(mark);
    }
    return false;
  }

  function lastStep(segment) {
    return segment.substring(segment.lastIndexOf(' ') + 1);
  }

  // First-match completion: steps without an index get ":eq(0)".
  function complete(rule, firstOnly) {
    if (rule.indexOf('&&') >= 0) {
      const segments = rule.split('&&');
      return segments.map(function (seg, i) {
        if (!firstOnly && i === segments.length - 1) return seg;
        return hasIndex(lastStep(seg)) ? seg : seg + ':eq(0)';
      }).join(' ');
    }
    if (firstOnly && !hasIndex(lastStep(rule))) return rule + ':eq(0)';
    return rule;
  }

  function parseStep(step) {
    let selector = step;
    let index = null;
    let excludes = [];
    if (step.indexOf(':eq') >= 0) {
      const colon = step.indexOf(':');
      selector = step.substring(0, colon);
      let indexPart = step.substring(colon + 1);
      if (selector.indexOf('--') >= 0) {
        const parts = selector.split('--');
        selector = parts[0];
        excludes = parts.slice(1);
      } else if (indexPart.indexOf('--') >= 0) {
        const parts = indexPart.split('--');
        indexPart = parts[0];
        excludes = parts.slice(1);
      }
      const n = parseInt(indexPart.replace('eq(', '').replace(')', ''), 10);
      index = isNaN(n) ? 0 : n;
    } else if (step.indexOf('--') >= 0) {
      const parts = step.split('--');
      selector = parts[0];
      excludes = parts.slice(1);
    }
    return { selector: selector, index: index, excludes: excludes.filter(function (e) { return e; }) };
  }

  // Runs a chain and hands its selection to `use`. On a kept document (`doc.found` is its map of
  // earlier selections) the steps before the first removal reuse what the same steps selected
  // before, and that removal swaps deep copies of the selected elements into the tree in their
  // places and removes inside the copies; the originals go back once `use` is done, so the kept
  // document is the same after the call and only the selection is ever copied.
  function withChain(doc, rule, use) {
    const $ = doc.$;
    let sel = null;
    let swapped = null;
    let key = '';
    const find = function (selector) {
      // Not past a removal, and not for markup (cheerio makes new nodes of it on every call).
      const keep = doc.found && swapped === null && selector.indexOf('<') < 0;
      key += ' ' + selector;
      const known = keep && doc.found.get(key);
      if (known) return $(known);
      const out = sel === null ? $(selector) : sel.find(selector);
      if (keep) remember(doc, key, out.toArray());
      return out;
    };
    try {
      const steps = rule.split(' ');
      for (let i = 0; i < steps.length; ++i) {
        if (!steps[i]) continue;
        const step = parseStep(steps[i]);
        if (sel === null) sel = step.selector ? find(step.selector) : $([]);
        else if (step.selector) sel = find(step.selector);
        if (step.index !== null) {
          sel = sel.eq(step.index);
          key += '  ' + step.index; // steps hold no spaces: this never reads as a selector
        }
        if (step.excludes.length && sel.length) {
          if (doc.found && swapped === null) {
            swapped = [];
            sel = $(swapIn(sel.toArray(), swapped));
          }
          for (let j = 0; j < step.excludes.length; ++j) sel.find(step.excludes[j]).remove();
        }
        if (!sel.length) break;
      }
      return use(sel === null ? $([]) : sel);
    } finally {
      if (swapped) swapOut(swapped);
    }
  }

  // Selections kept per document: at most 64, of 65,536 elements together; the oldest go first.
  const FOUND_SELECTIONS = 64;
  const FOUND_ELEMENTS = 65536;

  function remember(doc, key, elems) {
    if (elems.length > FOUND_ELEMENTS) return;
    doc.found.set(key, elems);
    doc.foundElements += elems.length;
    for (const [oldest, list] of doc.found) {
      if (doc.found.size <= FOUND_SELECTIONS && doc.foundElements <= FOUND_ELEMENTS) break;
      doc.found.delete(oldest);
      doc.foundElements -= list.length;
    }
  }

  // The selected elements with no selected ancestor are copied and put in the tree in place of
  // the originals (parent, siblings and position as before, so selectors that look upwards or
  // sideways see what they saw); a selected element inside another is found again in the copy
  // by its path. Gives the selection in the copies, in the same order.
  function swapIn(elems, swapped) {
    const selected = new Set(elems);
    const copies = new Map();
    const out = [];
    for (let i = 0; i < elems.length; ++i) {
      const el = elems[i];
      let top = el;
      for (let up = el.parent; up; up = up.parent) {
        if (selected.has(up)) top = up;
      }
      const path = [];
      for (let n = el; n !== top; n = n.parent) path.push(n.parent.children.indexOf(n));
      let copy = copies.get(top);
      if (!copy) {
        copy = top.cloneNode(true);
        copies.set(top, copy);
        const parent = top.parent;
        if (parent) {
          const at = parent.children.indexOf(top);
          copy.parent = parent;
          copy.prev = top.prev;
          copy.next = top.next;
          parent.children[at] = copy;
          if (copy.prev) copy.prev.next = copy;
          if (copy.next) copy.next.prev = copy;
          swapped.push({ original: top, parent: parent, at: at });
        }
      }
      let node = copy;
      for (let k = path.length - 1; k >= 0; --k) node = node.children[path[k]];
      out.push(node);
    }
    return out;
  }

  // Puts the originals back, the last swapped first (a neighbour may be an earlier copy).
  function swapOut(swapped) {
    for (let i = swapped.length - 1; i >= 0; --i) {
      const s = swapped[i];
      const el = s.original;
      s.parent.children[s.at] = el;
      if (el.prev) el.prev.next = el;
      if (el.next) el.next.prev = el;
    }
  }

  // Parsed pages: at most 4 documents and 4 Mi characters of page text; a page above 1 Mi
  // characters is parsed for its call only. Most recently used last.
  const CACHE_DOCS = 4;
  const CACHE_CHARS = 4 * 1024 * 1024;
  let cachePageChars = 1024 * 1024;
  const cache = [];
  let cacheChars = 0;
  const stats = { enabled: true, parses: 0 };

  function parse(html) {
    ++stats.parses;
    return cheerio.load(html);
  }

  // A page's document: a kept one with its map of earlier selections, or a private one.
  function documentOf(html) {
    if (!stats.enabled || html.length > cachePageChars) return { $: parse(html), found: null };
    for (let i = cache.length - 1; i >= 0; --i) {
      const entry = cache[i];
      if (entry.html === html) {
        if (i !== cache.length - 1) {
          cache.splice(i, 1);
          cache.push(entry);
        }
        return entry;
      }
    }
    const entry = { html: html, $: parse(html), found: new Map(), foundElements: 0 };
    cache.push(entry);
    cacheChars += html.length;
    while (cache.length > CACHE_DOCS || cacheChars > CACHE_CHARS) cacheChars -= cache.shift().html.length;
    return entry;
  }

  function clearCache() {
    cache.length = 0;
    cacheChars = 0;
  }

  function joinUrl(parent, child) {
    parent = parent === null || parent === undefined ? '' : String(parent);
    child = child === null || child === undefined ? '' : String(child);
    if (!parent) return child;
    if (child.startsWith('http://') || child.startsWith('https://')) return child;
    const m = /^(https?:)\/\/([^\/?#]+)/.exec(parent);
    if (!m) return child;
    const origin = m[1] + '//' + m[2];
    if (child.startsWith('//')) return m[1] + child;
    const basePath = parent.substring(m[0].length).split(/[?#]/)[0] || '/';
    const q = child.indexOf('?');
    const path = q >= 0 ? child.substring(0, q) : child;
    const query = q >= 0 ? child.substring(q) : '';
    const full = path.startsWith('/') ? path : basePath.substring(0, basePath.lastIndexOf('/') + 1) + path;
    const kept = [];
    const segments = full.split('/');
    for (let i = 0; i < segments.length; ++i) {
      const seg = segments[i];
      if (seg === '..') kept.pop();
      else if (seg !== '.' && seg !== '') kept.push(seg);
    }
    // A path of only "/" gives the origin's root once, not "//".
    const slash = path.endsWith('/') && kept.length ? '/' : '';
    return origin + '/' + kept.join('/') + slash + query;
  }

  function pick(html, rule, base) {
    html = String(html);
    rule = String(rule);
    if (rule === 'Text' || rule === 'body&&Text') return documentOf(html).$('body').text();
    if (rule === 'Html' || rule === 'body&&Html') return documentOf(html).$('body').html() || '';
    let option = null;
    if (rule.indexOf('&&') >= 0) {
      const parts = rule.split('&&');
      option = parts.pop();
      rule = parts.join('&&');
    }
    const doc = documentOf(html);
    return withChain(doc, complete(rule, true), function (sel) { return pickFrom(doc.$, sel, option, base); });
  }

  function pickFrom($, sel, option, base) {
    if (!sel.length) return '';
    if (option === null) return $.html(sel.first());
    if (option === 'Text') return sel.text();
    if (option === 'Html') return sel.first().html() || '';
    let value = sel.first().attr(option) || '';
    if (/style/i.test(option) && value.indexOf('url(') >= 0) {
      const start = value.indexOf('url(') + 4;
      const end = value.indexOf(')', start);
      value = end < 0 ? value.substring(start) : value.substring(start, end);
    }
    if (base && value && /url|src|href|-original|-play/.test(option)) {
      const http = value.indexOf('http');
      value = http >= 0 ? value.substring(http) : joinUrl(base, value);
    }
    return value;
  }

  function pdfa(html, rule) {
    html = String(html);
    const doc = documentOf(html);
    return withChain(doc, complete(String(rule), false), function (sel) {
      const out = [];
      sel.each(function (i, el) { out.push(doc.$.html(el)); });
      return out;
    });
  }

  globalThis.pdfh = function (html, rule) { return pick(html, rule, ''); };
  globalThis.pd = function (html, rule, base) {
    return pick(html, rule, base === null || base === undefined ? '' : String(base));
  };
  globalThis.pdfa = pdfa;
  globalThis.joinUrl = joinUrl;
  // For tests and benchmarks: switch the kept documents off (and drop them), count parses,
  // lower the largest kept page (parsing a page of 1 Mi characters takes seconds).
  Object.defineProperty(globalThis, '__ruleDocs', {
    value: {
      get parses() { return stats.parses; },
      get kept() { return cache.length; },
      get enabled() { return stats.enabled; },
      set enabled(on) { stats.enabled = !!on; clearCache(); },
      get pageLimit() { return cachePageChars; },
      set pageLimit(n) { cachePageChars = Number(n); clearCache(); },
    },
  });
}))JS";

} // namespace

// In pdfh and pd the part after the last "&&" names what to read, and each remaining part gets a
// first-match index: "ul&&li&&Text" runs as "ul:eq(0) li:eq(0)" and gives its text. pdfa has no
// such option and leaves its last part open, so "ul&&li" runs as "ul:eq(0) li" and gives the
// markup of every item in the first list. The callbacks given to withChain must finish reading
// before they return, because its finally block then puts the original nodes back, even after an
// exception.
QByteArray jsRuleLibrary()
{
    // fromRawData does not copy: the array points straight at the literal, which is sound because
    // kRules has static storage and lives as long as the program. The size leaves out the
    // literal's closing NUL, which would otherwise become the last character of the script. Code
    // that needs a terminated string must not count on one within the array's size.
    return QByteArray::fromRawData(kRules, sizeof(kRules) - 1);
}

} // namespace vorlu
