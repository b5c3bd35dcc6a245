import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, invoke } from '../../../bridge/bridge';
import type { CodexAvailability } from '../../../bridge/native.generated';
import { t, type TranslationKey } from '../../../i18n/translate';

// The local Codex program's status in the provider dialog: the check on open
// and on every change of `enabled`, and the forced probe of the switch and the
// re-check button. Answers for a provider the dialog no longer shows are dropped.

export type RuntimeShown = 'checking' | 'available' | 'unavailable' | 'unknown';

const FAILURE_TEXTS: Record<string, TranslationKey> = {
  not_found: 'settings.modelService.localCodexRuntimeNotFound',
  invalid_explicit_path: 'settings.modelService.localCodexRuntimeInvalidExplicitPath',
  stale_launcher: 'settings.modelService.localCodexRuntimeStaleLauncher',
  missing_dependency: 'settings.modelService.localCodexRuntimeMissingDependency',
  unsupported_version: 'settings.modelService.localCodexRuntimeUnsupportedVersion',
  permission_denied: 'settings.modelService.localCodexRuntimePermissionDenied',
  launch_failed: 'settings.modelService.localCodexRuntimeLaunchFailed',
  launch_timeout: 'settings.modelService.localCodexRuntimeLaunchTimeout',
  handshake_failed: 'settings.modelService.localCodexRuntimeHandshakeFailed',
};

// The failure kind's text, else the non-blank message, else the generic failure.
export function runtimeMessage(status: CodexAvailability): string {
  const kind = status.failure_kind ? FAILURE_TEXTS[status.failure_kind] : undefined;
  if (kind) return t(kind);
  return status.message.trim() ? status.message : t('settings.modelService.localCodexRuntimeCheckFailed');
}

export function failedRuntime(error: unknown): CodexAvailability {
  const message = typeof error === 'string' || error instanceof Error ? errorText(error) : t('settings.modelService.localCodexRuntimeCheckFailed');
  return { available: false, can_start_app_server: false, message };
}

const BUNDLED_CLI = ['/Applications/ChatGPT.app/Contents/Resources/codex', '/Applications/Codex.app/Contents/Resources/codex'];

// How the status box names the program found.
export function commandLabel(command: string | null | undefined): string {
  if (!command?.trim()) return '—';
  return BUNDLED_CLI.some((suffix) => command.endsWith(suffix)) ? t('settings.modelService.localCodexBundledCli') : command;
}

export interface CodexRuntime {
  status: CodexAvailability | null;
  checking: boolean;
  shown: RuntimeShown;
  // The forced probe; resolves null when its answer came too late for the dialog.
  probe: () => Promise<CodexAvailability | null>;
}

export function useCodexRuntime(id: string, enabled: boolean): CodexRuntime {
  const [status, setStatus] = useState<CodexAvailability | null>(null);
  const [checking, setChecking] = useState(false);
  const generation = useRef(0);
  const local = id === 'local_codex';

  useEffect(() => {
    generation.current += 1;
    setStatus(null);
    setChecking(false);
    return () => {
      generation.current += 1;
    };
  }, [id]);

  const run = useCallback(async (command: 'check_local_codex_runtime' | 'start_local_codex_runtime_probe') => {
    const mine = generation.current;
    setChecking(true);
    let result: CodexAvailability;
    try {
      result = await invoke(command, { authMode: 'system' });
    } catch (error) {
      result = failedRuntime(error);
    }
    if (mine !== generation.current) return null;
    setStatus(result);
    setChecking(false);
    return result;
  }, []);

  useEffect(() => {
    if (!local) return;
    if (enabled) void run('check_local_codex_runtime');
    else setStatus(null);
  }, [local, enabled, run]);

  const probe = useCallback(() => run('start_local_codex_runtime_probe'), [run]);
  const shown: RuntimeShown = checking ? 'checking' : status ? (status.available ? 'available' : 'unavailable') : 'unknown';
  return { status: local ? status : null, checking, shown, probe };
}
