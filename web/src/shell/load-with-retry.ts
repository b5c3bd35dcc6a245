// Runs `load` up to `attempts` times, waiting `delayMs` after each failure but
// the last; the last failure is the result.
export async function loadWithRetry<T>(load: () => Promise<T>, attempts = 2, delayMs = 500): Promise<T> {
  for (let attempt = 1; ; attempt++) {
    try {
      return await load();
    } catch (error) {
      if (attempt >= attempts) throw error;
      await new Promise((resolve) => setTimeout(resolve, delayMs));
    }
  }
}
