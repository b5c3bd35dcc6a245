import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DictionaryDeleteDialog, DictionaryEditModal } from '../../src/pages/memory/DictionaryDialogs';
import { parseDictionary } from '../../src/pages/memory/dictionary-text';
import type { DictionaryEditContext } from '../../src/pages/memory/use-dictionary';

const [item] = parseDictionary('张三 -> 李四');
if (!item) throw new Error('the fixture line is an entry');
const context: DictionaryEditContext = { item, baseContent: '张三 -> 李四', baseRevision: 'r0' };

beforeEach(() => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('dictionary dialogs', () => {
  it.each([
    ['MEMORY_REVISION_CONFLICT', '词典已在其他位置更新。你的输入已保留，请重试。'],
    ['disk full', '保存失败，请重试。'],
  ])('a save failing with %s keeps the dialog and the input', async (failure, message) => {
    const onClose = vi.fn();
    render(<DictionaryEditModal context={context} onSave={() => Promise.reject(new Error(failure))} onDelete={vi.fn()} onClose={onClose} />);
    fireEvent.change(screen.getByPlaceholderText('正确的词'), { target: { value: '王五' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '保存' })));
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(screen.getByPlaceholderText<HTMLInputElement>('正确的词').value).toBe('王五');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('deleting from the edit dialog takes two presses, and an edit withdraws the first', async () => {
    const onDelete = vi.fn(() => Promise.resolve());
    render(<DictionaryEditModal context={context} onSave={vi.fn()} onDelete={onDelete} onClose={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: '删除' }));
    fireEvent.change(screen.getByPlaceholderText('原来的词'), { target: { value: '张三丰' } });
    fireEvent.click(screen.getByRole('button', { name: '删除' }));
    expect(onDelete).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '确认删除' })));
    expect(onDelete).toHaveBeenCalledTimes(1);
  });

  it('a delete refused for a newer dictionary says so and stays open', async () => {
    const onClose = vi.fn();
    render(<DictionaryDeleteDialog context={context} onDelete={() => Promise.reject(new Error('MEMORY_REVISION_CONFLICT'))} onClose={onClose} />);
    expect(screen.getByRole('dialog').textContent).toContain('删除规则？');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '删除' })));
    expect(screen.getByRole('alert').textContent).toBe('词典已在其他位置更新，删除未执行，请重试。');
    expect(onClose).not.toHaveBeenCalled();
  });
});
