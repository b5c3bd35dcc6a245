// The key cap's label: the shortcut without its side words ("右 Alt" shows "Alt").
export function capLabel(shortcut: string): string {
  return shortcut
    .split(' + ')
    .map((part) => part.replace(/^[左右]\s*/, ''))
    .join(' + ');
}
