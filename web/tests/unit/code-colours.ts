// The token classes over each character of the code blocks, line breaks
// left out (a token across lines may be cut at them), as runs of one class.
export function codeColours(container: HTMLElement): [string, string][] {
  const runs: [string, string][] = [];
  for (const code of container.querySelectorAll('pre code')) {
    const walker = document.createTreeWalker(code, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const classes: string[] = [];
      for (let parent = node.parentElement; parent && parent !== code; parent = parent.parentElement) classes.unshift(parent.className);
      for (const character of (node.textContent ?? '').replaceAll('\n', '')) {
        const last = runs.at(-1);
        if (last && last[0] === classes.join(' ')) last[1] += character;
        else runs.push([classes.join(' '), character]);
      }
    }
  }
  return runs;
}
