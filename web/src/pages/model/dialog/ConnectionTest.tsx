import { useEffect, useRef, useState } from 'react';
import { errorText } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import { SelectTestModelDialog } from './SubDialogs';

export type TestState = 'idle' | 'testing' | 'success' | 'error';

const SHOWN_MS = 5_000;
const EMPTY_SHOWN_MS = 3_000;

// The language-model connection test of one model at a time; `request` sends it.
export function useConnectionTest(request: (model: string) => Promise<unknown>) {
  const [state, setState] = useState<TestState>('idle');
  const [message, setMessage] = useState('');
  const [verified, setVerified] = useState('');
  const [choosing, setChoosing] = useState<{ id: string; name: string; recommended?: boolean }[] | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const backToIdle = (ms: number) => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setState('idle'), ms);
  };

  const run = async (model: { id: string; name: string }) => {
    setChoosing(null);
    setState('testing');
    setMessage('');
    try {
      await request(model.id);
      setVerified(model.name || model.id);
      setState('success');
    } catch (error) {
      setMessage(typeof error === 'string' || error instanceof Error ? errorText(error) : t('providerDialog.connectionFailed'));
      setState('error');
    }
    backToIdle(SHOWN_MS);
  };
  const start = (models: { id: string; name: string; recommended?: boolean }[]) => {
    const [first] = models;
    if (!first) {
      setMessage(t('providerDialog.noModelToTest'));
      setState('error');
      backToIdle(EMPTY_SHOWN_MS);
    } else if (models.length === 1) void run(first);
    else setChoosing(models);
  };
  const reset = () => {
    setState('idle');
    setMessage('');
  };
  const dialog = choosing && (
    <SelectTestModelDialog models={choosing} preselected={choosing.find((model) => model.recommended)?.id ?? choosing[0]?.id ?? null}
      onStart={(id) => void run(choosing.find((model) => model.id === id) ?? { id, name: id })} onClose={() => setChoosing(null)} />
  );
  return { state, message, verified, start, reset, dialog };
}

export function TestButton({ state, disabled, onClick }: { state: TestState; disabled: boolean; onClick: () => void }) {
  const label = {
    idle: t('providerDialog.test'),
    testing: t('providerDialog.testing'),
    success: `✓ ${t('providerDialog.testPassed')}`,
    error: `✕ ${t('providerDialog.testFailed')}`,
  }[state];
  return (
    <button type="button" className="button-secondary test-button" disabled={disabled || state === 'testing'} onClick={onClick}>
      {state === 'testing' && <span className="spinner" aria-hidden="true" />}
      {label}
    </button>
  );
}
