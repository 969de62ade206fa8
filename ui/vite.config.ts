import { readFileSync } from 'node:fs';
import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';

// The page loads game-data images from the community mirror, and the program's content security
// policy admits exactly one mirror origin for images: both come from the build setting
// LT_COMMUNITY_MIRROR_ORIGIN. A build that sets it passes it here in the environment; otherwise
// the page takes the default that cmake/LtSettings.cmake gives the program.
function mirrorOrigin(): string {
  const fromEnv = process.env.LT_COMMUNITY_MIRROR_ORIGIN;
  const settings = readFileSync(new URL('../cmake/LtSettings.cmake', import.meta.url), 'utf8');
  const fromCmake = /set\(LT_COMMUNITY_MIRROR_ORIGIN\s+"([^"]*)"/.exec(settings)?.[1];
  const origin = fromEnv || fromCmake;
  if (!origin || !/^https:\/\/[^\s/"'`\\]+$/.test(origin)) {
    throw new Error(`LT_COMMUNITY_MIRROR_ORIGIN must be an https origin without a path, got ${JSON.stringify(origin)}`);
  }
  return origin;
}

// The program embeds dist/ and serves it under a strict content security policy: the page must be
// exactly one external module script and one stylesheet, with relative URLs and no inline script
// (no module-preload polyfill, no split chunks, no inlined assets).
export default defineConfig({
  plugins: [svelte(), svelteTesting()],
  define: { __LT_MIRROR_ORIGIN__: JSON.stringify(mirrorOrigin()) },
  base: './',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: '',
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    target: 'es2022',
    rolldownOptions: {
      output: {
        entryFileNames: 'app.js',
        assetFileNames: 'app[extname]',
        codeSplitting: false,
      },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./vitest-setup.ts'],
    include: ['src/**/*.test.ts'],
    restoreMocks: true,
    unstubGlobals: true,
    // Rendering hundreds of cards in jsdom takes seconds on a busy machine, and the page builds
    // and browsers run beside the component tests; no test here is about time, so none may fail
    // for being slow.
    testTimeout: 120_000,
    hookTimeout: 240_000,
    expect: { poll: { timeout: 30_000 } },
  },
});
