import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MemoryDocument } from '../../src/bridge/native.generated';
import { useStyleDocument } from '../../src/pages/memory/use-style-document';
import { FakeNative, settle } from './fake-transport';

const style = (content: string, revision: string): MemoryDocument => ({
  meta: { id: 'style', title: '风格', type: 'style', created_at: '', updated_at: '' },
  content,
  revision,
});

describe('style document', () => {
  let native: FakeNative;
  let disk: MemoryDocument;
  let revision = 0;
  let release: (() => void) | null = null;
  beforeEach(() => {
    vi.useFakeTimers();
    for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
    disk = style('  简洁\r\n直接  ', 'r0');
    revision = 0;
    release = null;
    native = new FakeNative()
      .on('get_note', () => disk)
      .on('save_core_memory_content', async (args) => {
        if (release === null) await new Promise<void>((resolve) => (release = resolve));
        if (args.expectedRevision !== disk.revision) throw 'MEMORY_REVISION_CONFLICT';
        disk = style(args.content as string, `r${++revision}`);
        return disk;
      });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  async function loaded() {
    const hook = renderHook(() => useStyleDocument(() => undefined));
    await act(() => hook.result.current.load());
    return hook;
  }

  it('loads the note with LF endings and trimmed, and saves 700 ms after the last change', async () => {
    const hook = await loaded();
    expect(hook.result.current.form.profileNote).toBe('简洁\n直接');
    expect(hook.result.current.form.editorKey).toBe('style:r0');
    release = () => undefined;
    act(() => hook.result.current.change('简洁\n直接\n礼貌'));
    await act(() => vi.advanceTimersByTimeAsync(699));
    expect(native.callsOf('save_core_memory_content')).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(native.callsOf('save_core_memory_content')).toEqual([{ memoryType: 'style', content: '简洁\n直接\n礼貌', expectedRevision: 'r0' }]);
  });

  it('typing during a save leads to exactly one more save', async () => {
    const hook = await loaded();
    act(() => hook.result.current.change('一'));
    await act(() => vi.advanceTimersByTimeAsync(700));
    act(() => hook.result.current.change('一二'));
    await act(() => vi.advanceTimersByTimeAsync(700));
    act(() => hook.result.current.change('一二三'));
    await act(() => vi.advanceTimersByTimeAsync(700));
    await act(async () => {
      release?.();
      await settle(10);
    });
    expect(native.callsOf('save_core_memory_content').map((call) => [call.content, call.expectedRevision])).toEqual([
      ['一', 'r0'],
      ['一二三', 'r1'],
    ]);
  });

  it('a newer version on disk with unsaved edits shows the conflict; keeping mine saves over it', async () => {
    const hook = await loaded();
    release = () => undefined;
    await act(async () => {
      hook.result.current.change('我的草稿');
      disk = style('别处的版本', 'x1');
      await hook.result.current.load();
    });
    expect(hook.result.current.form.conflict?.content).toBe('别处的版本');
    expect(hook.result.current.form.profileNote).toBe('我的草稿');
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(native.callsOf('save_core_memory_content')).toHaveLength(0);
    await act(() => hook.result.current.keepMyVersion());
    expect(native.callsOf('save_core_memory_content')).toEqual([{ memoryType: 'style', content: '我的草稿', expectedRevision: 'x1' }]);
    expect(hook.result.current.form.conflict).toBeNull();
  });
});
