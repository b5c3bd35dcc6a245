import { t, type TranslationKey } from '../../i18n/translate';
import { ICON_PATHS } from '../../shell/LineIcon';

// The tools' running labels and line icons, by tool name.

export type ChatRunPhase = 'idle' | 'thinking' | 'streaming' | 'acting' | 'awaiting_approval' | 'settling' | 'continuing' | 'finalizing';

export interface ChatActivityItem {
  id: string;
  tool: string;
  title: string;
  description: string;
  actionLabel: string;
  targetLabel?: string;
  status: 'running' | 'error';
  summary?: string;
}

export interface PendingToolCall {
  id: string;
  name: string;
  args: unknown;
}

const TOOLS: Record<string, { label: TranslationKey; icon: string }> = {
  shell: { label: 'chat.toolActions.shell', icon: ICON_PATHS.terminal },
  read_file: { label: 'chat.toolActions.readFile', icon: ICON_PATHS.file },
  write_file: { label: 'chat.toolActions.writeFile', icon: ICON_PATHS.pencil },
  edit_file: { label: 'chat.toolActions.writeFile', icon: ICON_PATHS.pencil },
  delete_file: { label: 'chat.toolActions.deleteFile', icon: ICON_PATHS.trash },
  list_files: { label: 'chat.toolActions.listFiles', icon: ICON_PATHS.folder },
  http_request: { label: 'chat.toolActions.httpRequest', icon: ICON_PATHS.globe },
  keyboard: { label: 'chat.toolActions.keyboard', icon: ICON_PATHS.keyboard },
  respond: { label: 'chat.toolActions.respond', icon: ICON_PATHS.sparkle },
};
const OTHER_TOOL = { label: 'chat.toolActions.default', icon: ICON_PATHS.wrench } as const;

export function toolLabel(tool: string): string {
  return t((TOOLS[tool] ?? OTHER_TOOL).label);
}
// The path of the tool's line icon.
export function toolIcon(tool: string): string {
  return (TOOLS[tool] ?? OTHER_TOOL).icon;
}

// The item the status line shows for a call that has started but reported nothing yet.
export function pendingCallActivity(call: PendingToolCall): ChatActivityItem {
  const label = toolLabel(call.name);
  return { id: call.id, tool: call.name, title: label, description: label, actionLabel: label, status: 'running' };
}

const PHASE_LABELS: Partial<Record<ChatRunPhase, TranslationKey>> = {
  thinking: 'chat.thinking',
  streaming: 'chat.thinking',
  acting: 'chat.toolActions.default',
  continuing: 'chat.settling',
  settling: 'chat.settling',
  finalizing: 'chat.settling',
};
export function phaseLabel(phase: ChatRunPhase): string | null {
  const key = PHASE_LABELS[phase];
  return key ? t(key) : null;
}
