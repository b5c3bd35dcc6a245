// How much longer than on an idle developer machine a wait may take here:
// scripts/ctest and CI set ORVANE_TEST_TIME_SCALE from the processors a run
// may use, and every guard of the browser tests is stretched by it.
const given = Number(process.env.ORVANE_TEST_TIME_SCALE);

export const TIME_SCALE = Number.isFinite(given) && given >= 1 && given <= 100 ? given : 1;

// A guard of `ms` milliseconds, stretched by the machine's factor.
export function scaled(ms: number): number {
  return Math.round(ms * TIME_SCALE);
}
