// What the tests of the browser host share: the built page and module, and runs of the headless
// host to compare with.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run these tests through ctest`);
  return value;
}

export const siteDir = () => required('ENDSCREEN_WEB_SITE');
// One of the page's modules as the build leaves them before bundling, beside the tables it
// generates from the hosts' own (the keys, the DAC and the blink periods).
export const pageModule = (name) => import(pathToFileURL(join(required('ENDSCREEN_WEB_MODULES'), name)).href);
export const wasmBytes = () => readFileSync(join(siteDir(), 'endscreen.wasm'));

// Runs the headless host with these options (such as --key 30:1C0D) and returns its status, its
// standard output, every frame it wrote, in order, and its text report.
export function headlessRun(options) {
  const dir = mkdtempSync(join(tmpdir(), 'endscreen-web-'));
  try {
    const frames = join(dir, 'frames');
    const report = join(dir, 'text.txt');
    let status = 0;
    let output;
    try {
      output = execFileSync(required('ENDSCREEN_HEADLESS'), [...options, '--frames-out', frames, '--text-out', report],
        { stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (error) {
      if (typeof error.status !== 'number') throw error;
      status = error.status;
      output = error.stdout;
    }
    const names = readdirSync(frames).filter((name) => /^\d{10}\.bin$/.test(name)).sort();
    return {
      status,
      output: output.toString('latin1'),
      frames: names.map((name) => readFileSync(join(frames, name))),
      report: readFileSync(report, 'utf8'),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The built-in picture's colours, 768 bytes of 6-bit intensities.
export const pictureColours = () => readFileSync(required('ENDSCREEN_PALETTE'));
