import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

// The program embeds ../dist (beside desktop/); emptyOutDir so no stale asset is ever embedded.
const outDir = fileURLToPath(new URL('../dist', import.meta.url));

export default defineConfig({
  plugins: [react()],
  base: '/',
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  build: {
    outDir,
    emptyOutDir: true,
    // One module and one style sheet: the embedded asset table has room for nothing else.
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.{ts,tsx}'],
    setupFiles: ['tests/setup.ts'],
    // A bound, not a speed check: jsdom queries are slow on a busy shared machine.
    testTimeout: 30_000,
    maxWorkers: 4,
    // Each test file starts a worker that must answer within Vitest's own fixed minute, page
    // environment included; a thread starts with far less work than a new process, which on a
    // heavily loaded machine is the difference.
    pool: 'threads',
  },
});
