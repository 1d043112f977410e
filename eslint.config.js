import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/', 'build/', 'build-*/'] },
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2024, sourceType: 'module' },
    rules: {
      'no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
      eqeqeq: ['error', 'always'],
      'no-eval': 'error',
      'no-implied-eval': 'error',
    },
  },
  // The engines run unchanged in Node and in the web view: only what both have.
  {
    files: ['shared/**/*.js'],
    languageOptions: { globals: { crypto: 'readonly', atob: 'readonly', btoa: 'readonly', TextEncoder: 'readonly', TextDecoder: 'readonly', URL: 'readonly', URLSearchParams: 'readonly' } },
  },
  { files: ['windows/**/*.js', 'src/framework/*.js', 'tests/inview/**/*.js'], languageOptions: { globals: globals.browser } },
  { files: ['scripts/**', 'tests/**/*.js', 'bench/**/*.js', 'eslint.config.js'], languageOptions: { globals: globals.node } },
  // End-to-end tests hand functions to the page, which run there with the browser's globals.
  { files: ['tests/e2e/**/*.js', 'bench/**/*.js'], languageOptions: { globals: { ...globals.browser, ...globals.node } } },
];
