import js from '@eslint/js';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// Lint with the compiler's type information: promises that are neither awaited
// nor handled, promises handed to places that do not expect them, and values
// of type `any` are errors.
export default tseslint.config(
  // tests/type-errors holds code that must fail to compile (tests/unit/type-boundary.test.ts).
  { ignores: ['dist', 'node_modules', 'test-results', 'tests/type-errors'] },
  {
    extends: [js.configs.recommended, ...tseslint.configs.strictTypeChecked],
    files: ['**/*.{ts,tsx}'],
    languageOptions: {
      globals: { ...globals.browser, ...globals.node },
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      'no-console': 'off',
      '@typescript-eslint/no-invalid-void-type': 'off',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      // Numbers in texts are written in their plain decimal form on purpose.
      '@typescript-eslint/restrict-template-expressions': ['error', { allowNumber: true }],
      // A command fails with its message text, so the bridge and its fakes
      // reject and throw texts by design.
      '@typescript-eslint/only-throw-error': 'off',
      '@typescript-eslint/prefer-promise-reject-errors': 'off',
      // Arrow shorthands that return a void call are the handlers' usual form.
      '@typescript-eslint/no-confusing-void-expression': 'off',
    },
  },
  {
    // The tests' fakes answer at once but keep the asynchronous contract of the bridge.
    files: ['tests/**/*.{ts,tsx}'],
    rules: { '@typescript-eslint/require-await': 'off' },
  },
);
