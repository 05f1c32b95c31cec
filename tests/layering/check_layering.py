#!/usr/bin/env python3
"""Checks the layering of the source tree.

  check_layering.py <tree>                 checks the tree; prints each violation, exit 1 if any
  check_layering.py --fixtures <dir>       every sub-folder of <dir> is a small tree that breaks
                                           the rule its name starts with; each must fail with it

Rules: the include prefixes each app/ folder may use (layers point one way: utils, models, the
service folders, providers, navigation, widgets, screens, root), the allowed edges between
service folders, no cycles, a screen folder that includes only itself, screens/shared/, the
layers below and a few named edges between the live pages, under any spelling, a fixture library that includes nothing from app/, and a few
searches (no file(GLOB under app/, Clock::system() only in the composition root, no fake classes
in app/, no ScreenServices or ScreenContext::current, HlsAdProxy::instance() never constructs,
the accent only through ZD.accent / ZD.accentAt in QML (never rebuilt from its channels) and
its hex value written out only in providers/accent_color.h, network image sources only through netImageSource (NetImage.source in
QML), the User-Agent only through kAppUserAgent, settings keys only through
utils/settings_keys.h, every QML file with pragma ComponentBehavior: Bound, and no Loader
that shows a Component, which a bound one refuses in Qt 6.4).
"""
import os
import re
import sys

SERVICES = ['backend', 'device', 'stores', 'catalogue', 'scripting', 'player', 'proxy', 'guide', 'casting',
            'update']
RANK = {'utils': 0, 'models': 1, **{s: 2 for s in SERVICES},
        'providers': 3, 'navigation': 4, 'widgets': 5, 'screens': 6, 'root': 7}
# Edges allowed between service folders; every other one fails.
SERVICE_EDGES = {('scripting', 'catalogue'), ('player', 'device')}
SOURCE_EXT = ('.cpp', '.h', '.qml')
RULES = {'include', 'service-edge', 'cycle', 'fixture-app', 'glob', 'clock-system', 'fake-class',
         'screen-services', 'screen-context-current', 'proxy-instance', 'accent-literal', 'accent-hex',
         'accent-alpha', 'net-image-source', 'user-agent', 'settings-key', 'screen-folder', 'component-bound',
         'loader-component'}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# Settings keys that name nothing else; the profile keys that are also wire fields ("token",
# "fen", "avatar", "username", "userId") are caught when written straight into a settings call.
SETTINGS_KEYS = ('favorite_vods', 'watch_history', 'play_history', 'player_type', 'decoder_mode',
                 'app_theme', 'app_locale', 'disclaimer_accepted', 'isLoggedIn', 'selectedSourceKey',
                 'selectedSourceName', 'device_markcode', 'crash_mark_fullscreen', 'search_history')
KEY_LITERAL = re.compile(r'"(%s)"' % '|'.join(SETTINGS_KEYS))
SETTINGS_CALL = re.compile(r'[sS]ettings\w*(?:\(\))?\s*(?:\.|->)\s*(?:get\w+|set\w+|remove|contains)\(\s*'
                           r'(?:QStringLiteral\(|QLatin1String(?:View)?\(|u)?\s*"')
USER_AGENT = re.compile(r'"User-Agent"\s*,\s*"vorlutv"')
SETTINGS_KEYS_HEADER = os.path.join('app', 'utils', 'settings_keys.h')
# The accent's RGB in any hex spelling ("#3EC6E8", "#663EC6E8", 0xFF3EC6E8) and its one home.
ACCENT_HEX = re.compile(r'3ec6e8', re.I)
ACCENT_HEADER = os.path.join('app', 'providers', 'accent_color.h')
# The accent rebuilt from its channels in QML (Qt.rgba(ZD.accent.r, ZD.accent.g, …, alpha)).
ACCENT_CHANNEL = re.compile(r'\baccent\s*\.\s*[rgb]\b')
# The provider's id is built by netImageSource only (two encoders would give one picture two
# cache keys).
NET_IMAGE = 'image://net/'
NET_IMAGE_SOURCE = os.path.join('app', 'widgets', 'images', 'net_image_provider.cpp')
# Inside screens/ a folder includes itself and shared/ only, and these edges: the two live
# pages use the catch-up opener, which opens the full-screen player page.
SCREENS_SHARED = 'shared'
SCREEN_EDGES = {('landscape_live_page', 'replay_screen'), ('live_screen', 'replay_screen'),
                ('replay_screen', 'fullscreen_player_page')}
# Components bound to the file they are written in: delegates take their model data through
# required properties, never through names the view injects.
COMPONENT_BOUND = re.compile(r'^\s*pragma\s+ComponentBehavior\s*:\s*Bound\s*;?\s*$', re.M)
# A Loader that shows a Component: Qt 6.4's Loader makes it in a child context of its own,
# which a bound component refuses ("Cannot instantiate bound component outside its creation
# context"), so the page would stay empty; ComponentHost makes it in its creation context.
LOADER_BLOCK = re.compile(r'\bLoader\s*\{')
SOURCE_COMPONENT = re.compile(r'(^|;)\s*sourceComponent\s*:', re.M)


def code_of(text):
    """The text without // comments (a rough cut; enough for the searches below)."""
    return '\n'.join(re.sub(r'(^|[^:"])//.*$', r'\1', line) for line in text.splitlines())


def files_under(root, sub, exts=SOURCE_EXT):
    base = os.path.join(root, sub)
    for d, _, names in os.walk(base):
        for n in sorted(names):
            if n.endswith(exts):
                yield os.path.join(d, n)


def folder_of(root, path):
    rel = os.path.relpath(path, os.path.join(root, 'app'))
    first = rel.split(os.sep)[0]
    # main.cpp, the entry header and qml/Main.qml sit beside the root folder and belong to it.
    return first if first in RANK else 'root'


def screen_folder(rel_path):
    """The folder under app/screens/ that holds rel_path (a path from the tree's root or an
    include), '' for a file directly in it."""
    parts = rel_path.replace(os.sep, '/').split('/')
    if parts[0] == 'app':
        parts = parts[1:]
    return parts[1] if len(parts) > 2 else ''


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def check(root):
    bad = []
    edges = {}
    for path in files_under(root, 'app'):
        rel = os.path.relpath(path, root)
        own = folder_of(root, path)
        text = read(path)
        for inc in INCLUDE.findall(text):
            target = inc.split('/')[0]
            if '/' not in inc or target not in RANK or target == own:
                continue
            if RANK[target] > RANK[own] or (RANK[target] == RANK[own] and own not in SERVICES):
                bad.append(('include', rel, '%s includes %s' % (own, inc)))
            elif own in SERVICES and target in SERVICES and (own, target) not in SERVICE_EDGES:
                bad.append(('service-edge', rel, '%s -> %s is not an allowed edge' % (own, target)))
            elif own in ('utils', 'models') and RANK[target] >= RANK[own] and target != own:
                bad.append(('include', rel, '%s includes %s' % (own, inc)))
            edges.setdefault(own, set()).add(target)
        for inc in INCLUDE.findall(text):
            if own != 'screens':
                continue
            # A name that does not start with screens/ is looked for as the compiler would: in
            # the file's own folder first, then in screens/ and each screen folder, so that no
            # spelling (a bare name, "<screen>/<file>") reaches another screen unseen.
            if inc.split('/')[0] != 'screens':
                if os.path.exists(os.path.join(os.path.dirname(path), inc)):
                    continue
                screens_dir = os.path.join(root, 'app', 'screens')
                owners = [''] if os.path.isfile(os.path.join(screens_dir, inc)) else []
                owners += [d for d in sorted(os.listdir(screens_dir))
                           if os.path.isfile(os.path.join(screens_dir, d, inc))]
                if not owners:
                    continue
                inc = '/'.join(p for p in ('screens', owners[0], inc) if p)
            here, there = screen_folder(rel), screen_folder(inc)
            if there in (here, SCREENS_SHARED) and (there or not here):
                continue
            if (here, there) in SCREEN_EDGES:
                continue
            bad.append(('screen-folder', rel, 'screens/%s includes %s' % (here or '', inc)))
        if own == 'widgets' and re.search(r'qrc:/Vorlu/Screens/|import\s+Vorlu\.Screens', text):
            bad.append(('include', rel, 'a shared control names a screen'))
    bad += [('cycle', 'app', c) for c in cycles(edges)]

    # The fixture library is written independently of app/ (the generated settings aside).
    support = os.path.join(root, 'tests', 'support')
    app_folders = set(os.listdir(os.path.join(root, 'app'))) if os.path.isdir(os.path.join(root, 'app')) else set()
    for path in files_under(root, os.path.join('tests', 'support'), ('.cpp', '.h')):
        if os.path.relpath(path, support).split(os.sep)[0] == 'doubles':
            continue  # the test doubles fake application classes on purpose
        for inc in INCLUDE.findall(read(path)):
            if inc == 'build_settings.h':
                continue
            if inc.split('/')[0] in app_folders or os.path.exists(os.path.join(root, 'app', inc)):
                bad.append(('fixture-app', os.path.relpath(path, root), 'includes ' + inc))

    for path in files_under(root, 'app', ('CMakeLists.txt', '.cmake')):
        if 'file(GLOB' in read(path):
            bad.append(('glob', os.path.relpath(path, root), 'file(GLOB under app/'))

    for path in files_under(root, 'app', ('.cpp', '.h')):
        rel = os.path.relpath(path, root)
        text = read(path)
        own = folder_of(root, path)
        for line in text.splitlines():
            if 'Clock::system()' in line and own != 'root':
                if rel == os.path.join('app', 'utils', 'clock.cpp') and re.match(r'\s*Clock &Clock::system\(\)', line):
                    continue  # its definition
                bad.append(('clock-system', rel, line.strip()))
        if re.search(r'\b(class|struct)\s+Fake\w*', text):
            bad.append(('fake-class', rel, 'a test double in the application'))
        if 'ScreenServices' in text:
            bad.append(('screen-services', rel, 'ScreenServices'))
        if 'ScreenContext::current' in text:
            bad.append(('screen-context-current', rel, 'ScreenContext::current'))
        code = code_of(text)
        if rel != SETTINGS_KEYS_HEADER and (KEY_LITERAL.search(code) or SETTINGS_CALL.search(code)):
            bad.append(('settings-key', rel, 'a settings key written out; use utils/settings_keys.h'))
        if USER_AGENT.search(code):
            bad.append(('user-agent', rel, 'the User-Agent written out; use kAppUserAgent'))
        m = re.search(r'HlsAdProxy\s*[&*]\s*HlsAdProxy::instance\(\)\s*\{(.*?)\n\}', text, re.S)
        if m and re.search(r'\bnew\b|make_unique|make_shared|\bstatic\b|HlsAdProxy\s*[({]', m.group(1)):
            bad.append(('proxy-instance', rel, 'HlsAdProxy::instance() constructs a proxy'))
    for path in files_under(root, 'app'):
        rel = os.path.relpath(path, root)
        code = code_of(read(path))
        if rel != ACCENT_HEADER and ACCENT_HEX.search(code):
            bad.append(('accent-hex', rel, 'the accent written out; use kAccentRgb, ZD.accent or '
                        'VorluColors.accent'))
        if rel != NET_IMAGE_SOURCE and NET_IMAGE in code:
            bad.append(('net-image-source', rel, 'an image://net/ source written out; use netImageSource '
                        '(NetImage.source in QML)'))
    for path in files_under(root, 'app', ('.qml',)):
        text = read(path)
        if not COMPONENT_BOUND.search(text):
            bad.append(('component-bound', os.path.relpath(path, root),
                        'no pragma ComponentBehavior: Bound'))
        code = code_of(text)
        for m in LOADER_BLOCK.finditer(code):
            if SOURCE_COMPONENT.search(own_block(code, m.end())):
                bad.append(('loader-component', os.path.relpath(path, root),
                            'a Loader shows a Component; use ComponentHost'))
        if ACCENT_CHANNEL.search(code):
            bad.append(('accent-alpha', os.path.relpath(path, root),
                        'the accent rebuilt from its channels; use ZD.accentAt(alpha)'))
        for line in text.splitlines():
            if 'Qt.rgba(0.24' in line:
                bad.append(('accent-literal', os.path.relpath(path, root),
                            'the accent written out; use ZD.accent or ZD.accentAt(alpha)'))
    return bad


def own_block(code, start):
    """The text of the QML object whose '{' ends just before `start`, without the objects nested
    in it."""
    depth, out = 1, []
    for c in code[start:]:
        if c == '{':
            depth += 1
        elif c == '}':
            depth -= 1
            if depth == 0:
                break
        elif depth == 1:
            out.append(c)
    return ''.join(out)


def cycles(edges):
    found, state = [], {}

    def visit(n, stack):
        state[n] = 1
        for m in sorted(edges.get(n, ())):
            if state.get(m) == 1:
                found.append(' -> '.join(stack[stack.index(m):] + [m]))
            elif m not in state:
                visit(m, stack + [m])
        state[n] = 2

    for n in sorted(edges):
        if n not in state:
            visit(n, [n])
    return found


def main(argv):
    if len(argv) == 3 and argv[1] == '--fixtures':
        failed = 0
        for row in sorted(os.listdir(argv[2])):
            rule = row.split('.')[0]
            got = check(os.path.join(argv[2], row))
            rules = {b[0] for b in got}
            ok = rule in rules
            print('%s %s: %s' % ('PASS' if ok else 'FAIL', row, ', '.join(sorted(rules)) or 'no violation'))
            failed += not ok
        missing = RULES - {row.split('.')[0] for row in os.listdir(argv[2])}
        for rule in sorted(missing):
            print('FAIL no fixture breaks %s' % rule)
        return 1 if failed or missing else 0
    if len(argv) != 2:
        print(__doc__)
        return 2
    bad = check(argv[1])
    for rule, where, what in bad:
        print('%s: %s: %s' % (rule, where, what))
    print('%d layering violation(s)' % len(bad))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
