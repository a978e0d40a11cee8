import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/'] },
  js.configs.recommended,
  {
    files: ['src/**/*.mjs'],
    languageOptions: {
      globals: {
        ...globals.browser,
        // zlib.js, prepended to the bundle, and the hi-DPI choice LoadCoreJS writes as a literal.
        Zlib: 'readonly',
        $SUPPORT_HI_DPI: 'readonly',
      },
    },
  },
  {
    files: ['tests/**/*.mjs', 'build.mjs', 'eslint.config.js'],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    // Browser checks hand functions to the page, which run there.
    files: ['tests/browser/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
