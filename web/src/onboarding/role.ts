import { invoke } from '../bridge/bridge';
import { translateBuilt } from '../i18n/translate';
import { FLOW_VERSION, readStored, STORAGE, writeStored } from './resume';

export const ROLE_KEYS = [
  'sales', 'support', 'marketing', 'operations', 'recruiting', 'consultant', 'founder', 'product',
  'creator', 'writer', 'educator', 'legal', 'developer', 'student', 'other',
] as const;
export type RoleKey = (typeof ROLE_KEYS)[number];
export const ROLE_DETAIL_LIMIT = 160;

const OLDER_KEYS: Record<string, string> = { marketing_creator: 'marketing', consultant_freelancer: 'consultant' };

// A stored role after the older keys are mapped ("manager" and "designer" stay as they are).
export function mapStoredRole(stored: string | null): string | null {
  return stored === null ? null : (OLDER_KEYS[stored] ?? stored);
}

export function isOfferedRole(role: string | null): role is RoleKey {
  return (ROLE_KEYS as readonly string[]).includes(role ?? '');
}

export function roleLabel(role: RoleKey): string {
  return translateBuilt(`onboarding.role.options.${role}`);
}

// The text written into the user's note: the free text for "other", else the label.
export function roleText(role: RoleKey, detail: string): string {
  return role === 'other' ? detail.trim() : roleLabel(role);
}

// The first role line of a note, wherever it stands: its indent, bullet and label stay.
const ROLE_LINE = /^([ \t]*(?:[-*][ \t]+)?(Role:|角色：|职业：))[^\r\n]*(\r?)$/m;

export function rewriteRoleLine(content: string, text: string): string {
  return content.replace(ROLE_LINE, (_line, lead: string, label: string, cr: string) =>
    `${lead}${label.endsWith('：') ? '' : ' '}${text}${cr}`,
  );
}


// Writes the role into the "about me" note; throws when it cannot.
async function writeRoleToNote(text: string): Promise<void> {
  const notes = await invoke('list_notes');
  const aboutMe = notes.find((note) => note.always_load_role === 'about_me');
  if (!aboutMe?.id) throw new Error('no about-me note');
  const note = await invoke('get_note', { id: aboutMe.id });
  const content = note.content;
  const rewritten = rewriteRoleLine(content, text);
  if (rewritten === content) return;
  await invoke('save_note_with_metadata', {
    id: note.meta.id,
    content: rewritten,
    description: note.meta.description ?? null,
    expectedRevision: note.revision,
  });
}

// Sends the stored role once per fingerprint; failures keep the pending flag for the next start.
export async function sendRole(role: string, detail: string | null): Promise<void> {
  const roleDetail = role === 'other' ? (detail ?? '').trim().slice(0, ROLE_DETAIL_LIMIT) : null;
  if (role === 'other' && !roleDetail) return;
  try {
    const anonymousUserId = await invoke('get_user_id');
    if (!anonymousUserId) return;
    const fingerprint = JSON.stringify({ anonymousUserId, role, roleDetail, flowVersion: Number(FLOW_VERSION) });
    if (readStored(STORAGE.roleSync) !== fingerprint) {
      await invoke('submit_onboarding_role', {
        roleKey: role,
        roleDetail,
        onboardingFlowVersion: Number(FLOW_VERSION),
        systemLocale: typeof navigator === 'undefined' ? null : navigator.language || null,
      });
      writeStored(STORAGE.roleSync, fingerprint);
    }
    writeStored(STORAGE.rolePending, null);
  } catch (error) {
    console.warn('[Onboarding] role not sent:', error);
  }
}

// The shell's retry of a role whose sending failed: at every start and after every sign-in.
export async function resendPendingRole(): Promise<void> {
  if (readStored(STORAGE.rolePending) !== 'true') return;
  const role = mapStoredRole(readStored(STORAGE.role));
  if (role) await sendRole(role, readStored(STORAGE.roleDetail));
}

// Stores the role, sends it when the user is eligible, and writes it into the note.
export async function saveRole(role: RoleKey, detail: string, eligible: boolean): Promise<void> {
  const text = roleText(role, detail);
  if (!text) return;
  if (eligible) writeStored(STORAGE.rolePending, 'true');
  writeStored(STORAGE.role, role);
  writeStored(STORAGE.roleDetail, role === 'other' && detail.trim() ? detail : null);
  if (eligible) void sendRole(role, detail);
  await writeRoleToNote(text);
}
