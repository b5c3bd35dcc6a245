// Free-text, key and name inputs take no spell check, correction,
// capitalisation or completion; name inputs and the editor surface also carry
// the attributes that make password managers leave them alone.

export const PLAIN_INPUT = {
  spellCheck: false,
  autoCorrect: 'off',
  autoCapitalize: 'off',
  autoComplete: 'off',
} as const;

export const NO_PASSWORD_MANAGER = {
  'data-1p-ignore': 'true',
  'data-lpignore': 'true',
  'data-bwignore': 'true',
  'data-form-type': 'other',
} as const;

export function applySurfaceAttributes(element: HTMLElement, ariaLabel: string): void {
  element.setAttribute('aria-label', ariaLabel);
  element.setAttribute('spellcheck', 'false');
  element.setAttribute('autocorrect', 'off');
  element.setAttribute('autocapitalize', 'off');
  element.setAttribute('autocomplete', 'off');
  for (const [name, value] of Object.entries(NO_PASSWORD_MANAGER)) element.setAttribute(name, value);
}

// A name may not hold a character that file names refuse, nor start with ".".
const FORBIDDEN_NAME_CHARACTERS = /[/\\:*?"<>|]/;

export function isValidName(name: string): boolean {
  return !FORBIDDEN_NAME_CHARACTERS.test(name) && !name.startsWith('.');
}
