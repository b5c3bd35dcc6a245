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
      <span aria-hidden="true">{copied ? '✓' : '⧉'}</span>
      {copied && <span>{label}</span>}
    </button>
  );
}
