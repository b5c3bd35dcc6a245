import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import { useBridgeEvent } from '../../bridge/use-bridge-event';
import { t } from '../../i18n/translate';

// The on-device speech model as the model page follows it: its download state
// from the native side's records and events, and the actions on it.

export const LOCAL_MODEL_TYPE = 'sensevoice-small';
export const LOCAL_MODEL_MB = 230;

export type LocalStatus = 'none' | 'downloading' | 'paused' | 'error' | 'ready';
export interface LocalModelState {
  status: LocalStatus;
  pct: number;
}

// A native download stage with its progress as a state; null for a stage that changes nothing.
export function stageState(stage: string, progress: number): LocalModelState | null {
  switch (stage) {
    case 'pending':
    case 'checking':
    case 'downloading':
    case 'verifying':
      return { status: 'downloading', pct: progress };
    case 'paused':
      return { status: 'paused', pct: progress };
    case 'error':
      return { status: 'error', pct: progress };
    case 'completed':
      return { status: 'ready', pct: 100 };
    case 'idle':
      return { status: 'none', pct: 0 };
    default:
      return null;
  }
}

export async function resolveInitialState(modelType: string): Promise<LocalModelState> {
  const status = await invoke('check_model_status', { modelType });
  if (status.downloaded) return { status: 'ready', pct: 100 };
  const download = await invoke('get_model_download_state');
  if (download.model_type === modelType) {
    const mapped = stageState(download.stage, download.progress);
    if (mapped && mapped.status !== 'none' && mapped.status !== 'ready') return mapped;
  }
  if (typeof status.partial_progress === 'number') return { status: 'paused', pct: status.partial_progress };
  return { status: 'none', pct: 0 };
}

export interface LocalModelTracker {
  state: LocalModelState;
  download: (source?: string) => Promise<void>;
  pause: () => Promise<void>;
  cancel: () => Promise<void>;
  remove: () => Promise<void>;
}

const ALREADY_RUNNING = '模型下载已在进行中';

export function useLocalModel(modelType = LOCAL_MODEL_TYPE): LocalModelTracker {
  const [state, setState] = useState<LocalModelState>({ status: 'none', pct: 0 });
  const latest = useRef(state);
  latest.current = state;

  useEffect(() => {
    let mounted = true;
    resolveInitialState(modelType)
      .then((resolved) => {
        if (mounted) setState(resolved);
      })
      .catch((error: unknown) => console.error('[LocalModel] Failed to resolve initial state:', error));
    return () => {
      mounted = false;
    };
  }, [modelType]);

  useBridgeEvent('model-download-status', (event) => {
    if (event.modelType !== modelType) return;
    const mapped = stageState(event.stage, event.progress ?? latest.current.pct);
    if (mapped) setState(mapped);
  });

  const download = useCallback(
    async (source = 'model-page') => {
      setState((previous) => ({ status: 'downloading', pct: previous.pct }));
      try {
        await invoke('start_model_download', { modelType, source });
      } catch (error) {
        console.error('[LocalModel] Failed to start download:', error);
        // A download already running keeps being followed through its events.
        if (error === ALREADY_RUNNING) return;
        setState((previous) => ({ status: 'error', pct: previous.pct }));
      }
    },
    [modelType],
  );
  const pause = useCallback(async () => {
    await invoke('pause_model_download').catch((error: unknown) => console.error('[LocalModel] Failed to pause download:', error));
  }, []);
  const cancel = useCallback(async () => {
    try {
      await invoke('cancel_model_download', { modelType });
      setState({ status: 'none', pct: 0 });
    } catch (error) {
      console.error('[LocalModel] Failed to cancel download:', error);
    }
  }, [modelType]);
  const remove = useCallback(async () => {
    await invoke('delete_model', { modelType });
    setState({ status: 'none', pct: 0 });
  }, [modelType]);

  return { state, download, pause, cancel, remove };
}

export function localStateText(state: LocalModelState): string {
  if (state.status === 'downloading') return t('model.localDownloadProgress', { pct: Math.round(state.pct) });
  if (state.status === 'paused') return t('model.localDownloadPaused');
  if (state.status === 'error') return t('model.localDownloadFailed');
  return t('model.localNotDownloaded');
}
