import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

// Each fixture in tests/type-errors holds one call that the typed boundary
// must refuse, on the line after its "expect-error" comment: the compiler has
// to report an error there and nowhere else.
const FIXTURES = join(__dirname, '../type-errors');
// The command families of the native table, each with a call that names an
// argument wrongly, gives one the wrong type, and leaves a required one out.
const FAMILIES = [
  'recording',
  'audio',
  'input',
  'shell',
  'config',
  'local-model',
  'ai',
  'history',
  'memory',
  'knowledge-assets',
  'skills',
  'account',
];

function compilerOptions(): ts.CompilerOptions {
  const configPath = join(__dirname, '../../tsconfig.json');
  const config = ts.readConfigFile(configPath, (path) => ts.sys.readFile(path));
  return ts.parseJsonConfigFileContent(config.config, ts.sys, join(__dirname, '../..')).options;
}

describe('the typed boundary', () => {
  const files = readdirSync(FIXTURES)
    .filter((name) => name.endsWith('.ts'))
    .map((name) => join(FIXTURES, name));
  const program = ts.createProgram(files, compilerOptions());

  it('has fixtures for names, payloads, translation keys and each command family', () => {
    const names = files.map((file) => file.split('/').pop());
    expect(names).toEqual(expect.arrayContaining(['misspelt-command.ts', 'wrong-event-payload.ts', 'missing-translation-key.ts']));
    for (const family of FAMILIES) {
      for (const fault of ['wrong-argument-name', 'wrong-argument-type', 'missing-argument']) {
        expect(names).toContain(`${family}-${fault}.ts`);
      }
    }
  });

  it.each(files.map((file) => [file.split('/').pop() as string, file]))('refuses %s', (_name, file) => {
    const source = program.getSourceFile(file);
    if (!source) throw new Error(`${file} is not part of the program`);
    const lines = readFileSync(file, 'utf8').split('\n');
    const marked = lines.findIndex((line) => line.includes('expect-error')) + 1;
    const errorLines = ts
      .getPreEmitDiagnostics(program, source)
      .filter((diagnostic) => diagnostic.file === source && diagnostic.start !== undefined)
      .map((diagnostic) => source.getLineAndCharacterOfPosition(diagnostic.start as number).line);
    expect(errorLines).toEqual([marked]);
  });
});
