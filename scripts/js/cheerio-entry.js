// Entry of the bundled HTML-query module: script engines import its default export.
import * as cheerio from 'cheerio';
export default cheerio;
export const load = cheerio.load;
