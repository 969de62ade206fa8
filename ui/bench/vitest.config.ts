import base from '../vite.config';

// Measurements, never run as tests: `npx vitest run --config bench/vitest.config.ts`.
export default {
  ...base,
  test: { ...base.test, include: ['bench/**/*.bench.ts'], setupFiles: [], environment: 'node', testTimeout: 900_000, hookTimeout: 900_000 },
};
