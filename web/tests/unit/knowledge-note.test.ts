import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MemoryDocument } from '../../src/bridge/native.generated';
import { classifySaveFailure, KnowledgeNoteController } from '../../src/pages/memory/knowledge-note-controller';
import { FakeNative, settle } from './fake-transport';

function note(id: string, content: string, revision: string, description?: string): MemoryDocument {
  return {
    meta: { id, title: id, type: 'note', created_at: '', updated_at: '', ...(description ? { description } : {}) },
    content,
    revision,
  };
}

describe('save failure kinds', () => {
  it.each([
    ['MEMORY_REVISION_CONFLICT: stale', 'conflict'],
    ['Failed to rename: Permission denied (os error 13)', 'transient-file-access'],
    ['Access is denied. (os error 5)', 'transient-file-access'],
    ['sharing violation (os error 32)', 'transient-file-access'],
    ['OS Error 33', 'transient-file-access'],
    ['os error 330', 'other'],
    ['文件被另一个程序正在使用', 'transient-file-access'],
    ['Resource busy', 'transient-file-access'],
    ['Cannot find a unique filename for x', 'name'],
    ['Note title cannot be empty', 'name'],
    ['No space left on device (os error 28)', 'other'],
  ])('%s → %s', (message, kind) => {
    expect(classifySaveFailure(message)).toBe(kind);
  });
});

describe('knowledge note controller', () => {
  let native: FakeNative;
  let disk: MemoryDocument;
  let revision = 0;
  const changed = vi.fn();
  const back = vi.fn();
  let controller: KnowledgeNoteController;

  beforeEach(() => {
    vi.useFakeTimers();
    for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
    revision = 0;
    disk = note('a', 'body', 'r0');
    native = new FakeNative()
      .on('get_note', () => disk)
      .on('save_knowledge_note_snapshot', (args) => {
        if (args.expectedRevision !== disk.revision) throw 'MEMORY_REVISION_CONFLICT';
        disk = note(args.title as string, args.content as string, `r${++revision}`, (args.description as string | null) ?? undefined);
        return disk;
      });
    changed.mockReset();
    back.mockReset();
    controller = new KnowledgeNoteController(() => ({ onChanged: changed, onBack: back }));
    controller.show('a');
  });
  afterEach(() => {
    controller.close();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const saves = () => native.callsOf('save_knowledge_note_snapshot');

  it('saves 800 ms after the last change; text typed during a save is saved by the next pass', async () => {
    await settle();
    controller.edit({ content: 'body 1' });
    await vi.advanceTimersByTimeAsync(700);
    controller.edit({ content: 'body 12' });
    await vi.advanceTimersByTimeAsync(799);
    expect(saves()).toHaveLength(0);
    let release: () => void = () => undefined;
    native.on('save_knowledge_note_snapshot', async (args) => {
      await new Promise<void>((resolve) => (release = resolve));
      disk = note('a', args.content as string, `r${++revision}`);
      return disk;
    });
    await vi.advanceTimersByTimeAsync(1);
    expect(saves()).toEqual([{ id: 'a', title: 'a', content: 'body 12', description: null, expectedRevision: 'r0' }]);
    controller.edit({ content: 'body 123' });
    release();
    await vi.advanceTimersByTimeAsync(0);
    await settle();
    release();
    await settle();
    expect(saves().map((call) => call.content)).toEqual(['body 12', 'body 123']);
    expect(saves()[1]?.expectedRevision).toBe('r1');
    expect(controller.isDirty).toBe(false);
  });

  it('a blank title is saved as 未命名文档; a title with a colon is not saved and the guard refuses to leave', async () => {
    await settle();
    controller.edit({ name: '  ' });
    await vi.advanceTimersByTimeAsync(800);
    expect(saves()[0]?.title).toBe('未命名文档');
    expect(controller.getSnapshot().copy.name).toBe('  ');

    controller.edit({ name: 'a:b' });
    await vi.advanceTimersByTimeAsync(2000);
    expect(saves()).toHaveLength(1);
    await expect(controller.mayLeave()).resolves.toBe(false);
    expect(controller.getSnapshot().nameError).toContain('不能包含');
  });

  it('retries a locked file after 750, 1500, 3000, 5000 and 5000 ms until it saves', async () => {
    await settle();
    let refusals = 5;
    native.on('save_knowledge_note_snapshot', (args) => {
      if (refusals-- > 0) throw 'Permission denied (os error 13)';
      disk = note('a', args.content as string, 'r1');
      return disk;
    });
    controller.edit({ content: 'locked' });
    await vi.advanceTimersByTimeAsync(800);
    expect(saves()).toHaveLength(1);
    expect(controller.getSnapshot().statusText).toContain('文件正被其他程序占用');
    for (const delay of [750, 1500, 3000, 5000, 5000]) {
      const before = saves().length;
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(saves()).toHaveLength(before);
      await vi.advanceTimersByTimeAsync(1);
      expect(saves()).toHaveLength(before + 1);
    }
    expect(controller.getSnapshot().statusText).toBeNull();
    expect(controller.isDirty).toBe(false);
  });

  it('a check of the old note that answers after another note started loading never takes the page over', async () => {
    for (let run = 0; run < 20; run++) {
      const from = run % 2 === 0 ? 'a' : 'b';
      const to = from === 'a' ? 'b' : 'a';
      controller.show(from);
      native.on('get_note', ({ id }) => note(id as string, `body of ${String(id)}`, `r-${String(id)}-${run}`));
      await settle();
      // The old note's check is held until well after the new note's load began.
      const checkDelay = 1 + (run % 5) * 3;
      const loadDelay = run % 3;
      native.on('get_note', async ({ id }) => {
        await new Promise((resolve) => setTimeout(resolve, id === from ? checkDelay : loadDelay));
        return note(id as string, `body of ${String(id)}`, `changed-${String(id)}-${run}`);
      });
      const check = controller.revalidate();
      controller.show(to);
      await vi.advanceTimersByTimeAsync(20);
      await check;
      const shown = controller.getSnapshot();
      expect([shown.loading, shown.copy.content, shown.currentId]).toEqual([false, `body of ${to}`, to]);
    }
  });

  it('an outside change is adopted silently when clean and shown as a conflict when dirty; keeping mine overwrites it', async () => {
    await settle();
    disk = note('a', 'outside', 'x1');
    await controller.revalidate();
    expect(controller.getSnapshot().copy.content).toBe('outside');
    expect(controller.getSnapshot().editorKey).toBe('a:x1');

    controller.edit({ content: 'mine' });
    disk = note('a', 'outside again', 'x2');
    await controller.revalidate();
    expect(controller.getSnapshot().conflict).toMatchObject({ kind: 'changed' });
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves()).toHaveLength(0);
    await controller.keepMine();
    expect(saves()).toEqual([expect.objectContaining({ content: 'mine', expectedRevision: 'x2' })]);
    expect(controller.getSnapshot().conflict).toBeNull();
  });

  it('a deleted note shows as missing; restoring creates it anew with the working copy', async () => {
    await settle();
    controller.edit({ content: 'keep me' });
    native.on('get_note', () => {
      throw 'Note not found: a';
    });
    native.on('create_note', () => (disk = note('a (2)', '', 'n0')));
    await controller.revalidate();
    expect(controller.getSnapshot().conflict).toEqual({ kind: 'missing' });
    await controller.restoreAsNew();
    expect(saves()).toEqual([expect.objectContaining({ id: 'a (2)', content: 'keep me', expectedRevision: 'n0' })]);
    expect(changed).toHaveBeenLastCalledWith(expect.objectContaining({ content: 'keep me' }));
  });

  it('deleting with a stale revision compares with the disk instead of deleting', async () => {
    await settle();
    native.on('delete_note', () => {
      throw 'MEMORY_REVISION_CONFLICT';
    });
    disk = note('a', 'newer', 'x9');
    await expect(controller.deleteNote()).resolves.toBe('failed');
    await settle();
    expect(back).not.toHaveBeenCalled();
    expect(controller.getSnapshot().copy.content).toBe('newer');
  });
});
