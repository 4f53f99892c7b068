// Builds dist/report.html: the page template with the report script and Chart.js bundled and
// inlined, so the page `tamber sim` writes needs no network and no other file.
import { build } from 'esbuild';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const result = await build({
  entryPoints: [join(here, 'src', 'report.js')],
  bundle: true,
  format: 'iife',
  target: 'es2020',
  minify: true,
  write: false,
  logLevel: 'warning',
});
// Inside a script element "</script" ends it early and "<!--" with a "<script" keeps it open;
// a backslash before either reads the same in a string or a regular expression.
const script = result.outputFiles[0].text.replace(/<(\/script|!--)/gi, '<\\$1');
const template = readFileSync(join(here, 'src', 'template.html'), 'utf8');
const marker = '/*__REPORT_SCRIPT__*/';
if (!template.includes(marker)) throw new Error('template.html has no place for the script');
const page = template.replace(marker, () => script);
mkdirSync(join(here, 'dist'), { recursive: true });
writeFileSync(join(here, 'dist', 'report.html'), page);
console.log(`build: report/dist/report.html ready (${Math.round(page.length / 1024)} KiB)`);
