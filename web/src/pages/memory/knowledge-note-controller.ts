import { errorText, invoke } from '../../bridge/bridge';
import type { MemoryDocument } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';
import { REVISION_CONFLICT } from './dictionary-text';
import { isValidName } from './shared/input-attributes';

// The editing state of one knowledge note: the working copy, what was last
// loaded or saved, the single running save and flush, retries while the file
// is locked, and the conflict with a newer version on disk. Every change is
// saved automatically with the revision it is based on; the native side
// refuses a stale one, and the page then compares with the disk instead of
// overwriting it.

export const AUTOSAVE_MS = 800;
export const RETRY_DELAYS_MS = [750, 1500, 3000, 5000];
export const INPUT_FLUX_MS = 1500;
const UNTITLED = () => t('memory.sidebar.untitled');

export interface WorkingCopy {
  name: string;
  usage: string;
  content: string;
}

export type Conflict = { kind: 'changed'; file: MemoryDocument } | { kind: 'missing' };
export type SaveStatus = 'idle' | 'saving' | 'saved';
export type SaveFailureKind = 'conflict' | 'transient-file-access' | 'name' | 'other';

const EMPTY: WorkingCopy = { name: '', usage: '', content: '' };

export function normalise(copy: WorkingCopy): WorkingCopy {
  return { name: copy.name.trim(), usage: copy.usage.trim(), content: copy.content.replace(/\s+$/u, '') };
}

const sameCopy = (a: WorkingCopy, b: WorkingCopy) => a.name === b.name && a.usage === b.usage && a.content === b.content;

const BUSY_TEXTS = [
  'access is denied',
  'access denied',
  'permission denied',
  'sharing violation',
  'lock violation',
  'used by another process',
  'being used by another process',
  'resource busy',
  '另一个程序正在使用',
  '拒绝访问',
];

export function classifySaveFailure(message: string): SaveFailureKind {
  if (message.includes(REVISION_CONFLICT)) return 'conflict';
  const lower = message.toLowerCase();
  if (/\bos error (5|32|33)\b/i.test(message) || BUSY_TEXTS.some((text) => lower.includes(text))) return 'transient-file-access';
  if (lower.includes('cannot find a unique filename') || lower.includes('note title cannot be empty')) return 'name';
  return 'other';
}

export interface NoteSnapshot {
  loading: boolean;
  loadError: string | null;
  copy: WorkingCopy;
  status: SaveStatus;
  statusText: string | null;
  nameError: string | null;
  conflict: Conflict | null;
  editorKey: string;
  editorContent: string;
  assetRefreshToken: number;
  currentId: string | null;
}

export interface NoteCallbacks {
  onChanged: (document: MemoryDocument | null) => void;
  onBack: () => void;
}

export class KnowledgeNoteController {
  private copy: WorkingCopy = EMPTY;
  private baseline: WorkingCopy = EMPTY;
  private currentId: string | null = null;
  private hydratedId: string | null = null;
  private baseRevision: string | null = null;
  private requestedId: string | null = null;
  private status: SaveStatus = 'idle';
  private statusText: string | null = null;
  private nameError: string | null = null;
  private conflict: Conflict | null = null;
  private loading = true;
  private loadError: string | null = null;
  private editorKey = '';
  private editorContent = '';
  private assetRefreshToken = 0;
  private flux = false;
  private fluxTimer: ReturnType<typeof setTimeout> | null = null;
  private generation = 0;
  private retryAttempt = 0;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private autosaveTimer: ReturnType<typeof setTimeout> | null = null;
  private runningSave: Promise<boolean> | null = null;
  private runningFlush: Promise<boolean> | null = null;
  private revalidateSequence = 0;
  private conflictActionRunning = false;
  private leaveConfirmed = false;
  private closed = false;
  private snapshot: NoteSnapshot;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly callbacks: () => NoteCallbacks) {
    this.snapshot = this.makeSnapshot();
  }

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = () => this.snapshot;

  private makeSnapshot(): NoteSnapshot {
    return {
      loading: this.loading,
      loadError: this.loadError,
      copy: this.copy,
      status: this.status,
      statusText: this.statusText,
      nameError: this.nameError,
      conflict: this.conflict,
      editorKey: this.editorKey,
      editorContent: this.editorContent,
      assetRefreshToken: this.assetRefreshToken,
      currentId: this.currentId,
    };
  }

  private changed(): void {
    this.snapshot = this.makeSnapshot();
    for (const listener of this.listeners) listener();
  }

  // A method, not the field: the compiler would take the field as unchanged across an await.
  private isClosed(): boolean {
    return this.closed;
  }

  private actionRunning(): boolean {
    return this.conflictActionRunning;
  }

  get isDirty(): boolean {
    return !sameCopy(normalise(this.copy), this.baseline);
  }

  get hasConflict(): boolean {
    return this.conflict !== null;
  }

  get inputInFlux(): boolean {
    return this.flux;
  }

  // The note the host shows; a new id (other than the one this page just saved) loads it.
  show(id: string): void {
    if (id === this.requestedId || id === this.hydratedId) return;
    void this.load(id);
  }

  private cancelRetry(): void {
    if (this.retryTimer) clearTimeout(this.retryTimer);
    this.retryTimer = null;
  }

  private cancelAutosave(): void {
    if (this.autosaveTimer) clearTimeout(this.autosaveTimer);
    this.autosaveTimer = null;
  }

  private async load(id: string): Promise<void> {
    this.generation++;
    // A check of the note shown before must not answer for this one.
    this.revalidateSequence++;
    this.cancelRetry();
    this.cancelAutosave();
    this.leaveConfirmed = false;
    this.baseRevision = null;
    this.hydratedId = null;
    this.baseline = EMPTY;
    this.copy = EMPTY;
    this.currentId = id;
    this.requestedId = id;
    this.status = 'idle';
    this.statusText = null;
    this.nameError = null;
    this.conflict = null;
    this.loading = true;
    this.loadError = null;
    this.editorKey = `${id}:initial`;
    this.changed();
    try {
      const document = await invoke('get_note', { id });
      if (this.isClosed() || this.requestedId !== id) return;
      this.loading = false;
      this.adopt(document);
    } catch (error) {
      if (this.isClosed() || this.requestedId !== id) return;
      console.error('[KnowledgeDetailPage] load failed:', error);
      this.loading = false;
      this.loadError = errorText(error);
      this.changed();
    }
  }

  private adopt(document: MemoryDocument): void {
    this.generation++;
    this.cancelRetry();
    this.retryAttempt = 0;
    this.copy = { name: document.meta.title, usage: document.meta.description ?? '', content: document.content };
    this.currentId = document.meta.id;
    this.hydratedId = document.meta.id;
    this.requestedId = document.meta.id;
    this.baseRevision = document.revision;
    this.baseline = normalise(this.copy);
    this.editorKey = `${document.meta.id}:${document.revision}`;
    this.editorContent = document.content;
    this.conflict = null;
    this.statusText = null;
    this.clearFlux();
    this.status = 'idle';
    this.changed();
  }

  edit(patch: Partial<WorkingCopy>): void {
    this.copy = { ...this.copy, ...patch };
    if ('content' in patch) this.clearFlux();
    if (this.status === 'saved' && !this.runningSave && !this.conflict) this.status = 'idle';
    this.changed();
    this.scheduleAutosave();
  }

  private scheduleAutosave(): void {
    this.cancelAutosave();
    this.autosaveTimer = setTimeout(() => {
      this.autosaveTimer = null;
      if (this.runningSave || this.runningFlush || this.saveBlocked() || !this.isDirty) return;
      if (!isValidName(normalise(this.copy).name)) return;
      void this.flush();
    }, AUTOSAVE_MS);
  }

  inputActivity(): void {
    this.flux = true;
    if (this.fluxTimer) clearTimeout(this.fluxTimer);
    this.fluxTimer = setTimeout(() => this.clearFlux(), INPUT_FLUX_MS);
  }

  clearFlux(): void {
    this.flux = false;
    if (this.fluxTimer) clearTimeout(this.fluxTimer);
    this.fluxTimer = null;
  }

  private saveBlocked(): boolean {
    return (
      this.conflict !== null ||
      this.loading ||
      this.currentId === null ||
      this.hydratedId !== this.currentId ||
      this.baseRevision === null
    );
  }

  private save(expectedRevision = this.baseRevision): Promise<boolean> {
    if (this.runningSave) return this.runningSave;
    const run = this.runSave(expectedRevision).finally(() => {
      this.runningSave = null;
    });
    this.runningSave = run;
    return run;
  }

  private async runSave(expectedRevision: string | null): Promise<boolean> {
    const generation = this.generation;
    const sent = normalise(this.copy);
    this.status = 'saving';
    this.nameError = null;
    this.changed();
    try {
      const saved = await invoke('save_knowledge_note_snapshot', {
        id: this.currentId as string,
        title: sent.name || UNTITLED(),
        content: sent.content,
        description: sent.usage || null,
        expectedRevision: expectedRevision ?? '',
      });
      if (this.isClosed() || generation !== this.generation) return false;
      this.currentId = saved.meta.id;
      this.hydratedId = saved.meta.id;
      this.requestedId = saved.meta.id;
      this.baseRevision = saved.revision;
      this.baseline = sent;
      this.cancelRetry();
      this.retryAttempt = 0;
      this.statusText = null;
      this.status = 'saved';
      this.changed();
      this.callbacks().onChanged(saved);
      return true;
    } catch (error) {
      const kind = classifySaveFailure(errorText(error));
      if (kind !== 'conflict') console.error(`[KnowledgeDetailPage] save failed kind=${kind}`, error);
      if (this.isClosed() || generation !== this.generation) return false;
      this.status = 'idle';
      if (kind === 'transient-file-access') {
        this.statusText = t('memory.detail.fileBusy');
        this.scheduleRetry();
      } else {
        this.cancelRetry();
        this.retryAttempt = 0;
        if (kind === 'conflict') {
          this.statusText = null;
          void this.revalidate();
        } else if (kind === 'name') {
          this.nameError = t('memory.detail.nameSaveFailed');
        } else {
          this.statusText = t('memory.detail.saveFailedDraftRetained');
        }
      }
      this.changed();
      return false;
    }
  }

  private scheduleRetry(): void {
    if (this.isClosed() || this.retryTimer) return;
    const generation = this.generation;
    const delay = RETRY_DELAYS_MS[Math.min(this.retryAttempt, RETRY_DELAYS_MS.length - 1)] as number;
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      if (this.isClosed() || generation !== this.generation) return;
      this.retryAttempt++;
      void this.flush();
    }, delay);
  }

  flush(): Promise<boolean> {
    if (this.runningFlush) return this.runningFlush;
    const run = this.runFlush().finally(() => {
      this.runningFlush = null;
    });
    this.runningFlush = run;
    return run;
  }

  private async runFlush(): Promise<boolean> {
    for (;;) {
      if (this.runningSave) {
        if (!(await this.runningSave)) return false;
        continue;
      }
      if (!this.isDirty) return true;
      if (this.saveBlocked()) return false;
      if (!isValidName(normalise(this.copy).name)) {
        this.nameError = t('memory.detail.nameInvalid');
        this.changed();
        return false;
      }
      if (!(await this.save())) return false;
    }
  }

  // Whether the user may leave the note now; unsaved edits are saved first.
  async mayLeave(): Promise<boolean> {
    if (this.flux) return false;
    if (this.conflict) {
      const leave = window.confirm(t('memory.detail.leaveConflictConfirm'));
      if (leave) this.leaveConfirmed = true;
      return leave;
    }
    if (!this.isDirty) return true;
    return this.flush();
  }

  async revalidate(): Promise<void> {
    if (this.loading || this.conflictActionRunning) return;
    const sequence = ++this.revalidateSequence;
    if (this.runningSave) await this.runningSave.catch(() => false);
    if (sequence !== this.revalidateSequence || this.actionRunning() || this.isClosed()) return;
    const id = this.currentId;
    if (id === null || this.hydratedId === null) return;
    try {
      const document = await invoke('get_note', { id });
      if (sequence !== this.revalidateSequence || this.isClosed() || this.actionRunning()) return;
      const dirty = this.isDirty || this.flux;
      if (document.revision === this.baseRevision) {
        if (this.conflict?.kind === 'missing') {
          if (dirty) {
            this.conflict = null;
            this.changed();
          } else {
            this.adopt(document);
          }
        }
        return;
      }
      if (dirty) this.enterConflict({ kind: 'changed', file: document });
      else this.adopt(document);
    } catch (error) {
      if (sequence !== this.revalidateSequence || this.isClosed()) return;
      if (errorText(error).toLowerCase().includes('not found')) this.enterConflict({ kind: 'missing' });
      else console.error('[KnowledgeDetailPage] disk revalidation failed:', error);
    }
  }

  private enterConflict(conflict: Conflict): void {
    this.generation++;
    this.cancelRetry();
    this.cancelAutosave();
    this.conflict = conflict;
    this.statusText = null;
    this.status = 'idle';
    this.changed();
  }

  raiseAssetRefresh(): void {
    this.assetRefreshToken++;
    this.changed();
  }

  private async conflictAction(action: () => Promise<boolean>): Promise<void> {
    this.conflictActionRunning = true;
    let saved = false;
    try {
      saved = await action();
    } catch (error) {
      console.error('[KnowledgeDetailPage] conflict resolution failed:', error);
      window.alert(t('memory.center.saveFailedWithMessage', { message: errorText(error) }));
    } finally {
      this.conflictActionRunning = false;
    }
    if (!saved) void this.revalidate();
  }

  async useDiskVersion(): Promise<void> {
    if (this.conflict?.kind !== 'changed' || this.currentId === null) return;
    this.conflictActionRunning = true;
    try {
      const id = this.currentId;
      const document = await invoke('get_note', { id });
      if (this.isClosed() || this.currentId !== id) return;
      this.adopt(document);
      this.callbacks().onChanged(document);
    } catch (error) {
      if (errorText(error).toLowerCase().includes('not found')) {
        this.conflict = { kind: 'missing' };
        this.changed();
      } else {
        console.error('[KnowledgeDetailPage] disk version load failed:', error);
        window.alert(t('memory.detail.loadFailedWithMessage', { message: errorText(error) }));
      }
    } finally {
      this.conflictActionRunning = false;
    }
  }

  keepMine(): Promise<void> {
    const conflict = this.conflict;
    if (conflict?.kind !== 'changed') return Promise.resolve();
    return this.conflictAction(async () => {
      this.conflict = null;
      this.generation++;
      const saved = await this.save(conflict.file.revision);
      if (!saved && !this.hasConflict) this.conflict = conflict;
      this.changed();
      return saved;
    });
  }

  restoreAsNew(): Promise<void> {
    if (this.conflict?.kind !== 'missing') return Promise.resolve();
    return this.conflictAction(async () => {
      const created = await invoke('create_note', { title: normalise(this.copy).name || UNTITLED() });
      this.currentId = created.meta.id;
      this.hydratedId = created.meta.id;
      this.requestedId = created.meta.id;
      this.baseRevision = created.revision;
      this.conflict = null;
      this.generation++;
      return this.save(created.revision);
    });
  }

  closeMissing(): void {
    this.leaveConfirmed = true;
    this.callbacks().onBack();
  }

  async deleteNote(): Promise<'deleted' | 'failed'> {
    this.leaveConfirmed = true;
    if (this.currentId === null) {
      this.callbacks().onBack();
      return 'deleted';
    }
    try {
      await invoke('delete_note', { id: this.currentId, expectedRevision: this.baseRevision });
      this.callbacks().onChanged(null);
      this.callbacks().onBack();
      return 'deleted';
    } catch (error) {
      this.leaveConfirmed = false;
      if (errorText(error).includes(REVISION_CONFLICT)) {
        void this.revalidate();
      } else {
        console.error('[KnowledgeDetailPage] delete failed:', error);
        window.alert(t('memory.detail.deleteFailedWithMessage', { message: errorText(error) }));
      }
      return 'failed';
    }
  }

  close(): void {
    this.generation++;
    this.cancelRetry();
    this.cancelAutosave();
    this.clearFlux();
    if (!this.leaveConfirmed && this.isDirty) void this.flush();
    this.closed = true;
  }
}
