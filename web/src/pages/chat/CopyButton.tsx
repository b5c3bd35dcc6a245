import { useEffect, useRef, useState } from 'react';
import { t } from '../../i18n/translate';

const CONFIRM_MS = 1_500;

// Copies `text`; the check mark and "已复制" stay 1.5 s, a new copy restarting them.
export function CopyButton({ text, disabled = false, onConfirming }: { text: string; disabled?: boolean; onConfirming?: (shown: boolean) => void }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async () => {
    if (!text) return;
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      console.error('[ChatMessageBubble] Failed to copy message:', error);
      return;
    }
    setCopied(true);
    onConfirming?.(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      setCopied(false);
      onConfirming?.(false);
    }, CONFIRM_MS);
  };
  const label = copied ? t('chat.messageCopied') : t('chat.copyMessage');
  return (
    <button type="button" className="chat-copy-button" aria-label={label} title={label} disabled={disabled} onClick={() => void copy()}>
      {copied ? <span aria-hidden="true">✓</span> : (
        <svg aria-hidden="true" width="14" height="14" viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="1.5">
          <rect x="5" y="5" width="9" height="9" rx="2" />
          <path d="M11 5V3.5A1.5 1.5 0 0 0 9.5 2h-6A1.5 1.5 0 0 0 2 3.5v6A1.5 1.5 0 0 0 3.5 11H5" />
        </svg>
      )}
      {copied && <span>{label}</span>}
    </button>
  );
}
