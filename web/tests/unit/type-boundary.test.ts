import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

// Each fixture in tests/type-errors holds one call that the typed boundary
// must refuse, on the line after its "expect-error" comment: the compiler has
// to report an error there and nowhere else.
const FIXTURES = join(__dirname, '../type-errors');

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

  it('has fixtures for names, argument shapes, payloads and translation keys', () => {
    expect(files.map((file) => file.split('/').pop())).toEqual(
      expect.arrayContaining(['misspelt-command.ts', 'wrong-argument-shape.ts', 'missing-translation-key.ts']),
    );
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
