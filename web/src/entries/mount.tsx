import { StrictMode, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';

// Mounts a window's root component into the page's "root" element.
export function mount(root: ReactNode): void {
  const element = document.getElementById('root');
  if (!element) throw new Error('the page has no root element');
  createRoot(element).render(<StrictMode>{root}</StrictMode>);
}
