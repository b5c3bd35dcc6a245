import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Composer, type ComposerProps } from '../../src/pages/chat/Composer';
import { chatModelGroups, chatSelectionId, withChatModel } from '../../src/pages/chat/model-options';
import type { AppConfig } from '../../src/shell/config';
import { FakeNative, settle } from './fake-transport';

// FileReader answers on a later task.
const readFiles = () => new Promise<void>((resolve) => setTimeout(resolve, 30));

afterEach(() => {
  cleanup();
  sessionStorage.removeItem('orvane-chat-draft');
});

const deepseek: AppConfig = {
  ai: { providers: { deepseek: { api_key: 'k', model: 'deepseek-v4-pro', custom_models: ['deepseek-v4-flash', 'mine'] } }, chat: { provider: 'deepseek', model: 'mine' } },
};

describe('chat model picker', () => {
  it('lists a model once at its first place and selects the configured one', () => {
    const [group] = chatModelGroups(deepseek);
    expect(group?.title).toBe('DeepSeek');
    expect(group?.options.map((option) => option.modelId)).toEqual(['deepseek-v4-flash', 'deepseek-v4-pro', 'mine']);
    expect(chatSelectionId(deepseek)).toBe('deepseek:mine');
  });

  it('lists the account provider only when signed in, with its advanced model', () => {
    expect(chatModelGroups({}).length).toBe(0);
    const [group] = chatModelGroups({ auth: { user: { id: 'u' } } });
    expect(group?.options.map((option) => [option.id, option.label])).toEqual([['orvane_member:orvane-pro', 'Orvane高级大模型']]);
  });

  it('saves effort and tier for a Codex choice and removes both for another provider', () => {
    const config: AppConfig = { ai: { providers: { ...deepseek.ai?.providers, local_codex: { enabled: true, model: 'gpt-5.5:high' } } } };
    const codex = chatModelGroups(config).find((group) => group.title === '本机 Codex')?.options.find((option) => option.modelId === 'gpt-5.5');
    if (!codex) throw new Error('no Codex option');
    expect(codex.id).toBe('local_codex:gpt-5.5');
    const chosen = withChatModel(config, codex);
    expect(chosen.ai?.chat).toEqual({ provider: 'local_codex', model: 'gpt-5.5', reasoning_effort: 'high', service_tier: 'priority' });
    expect(chatSelectionId(chosen)).toBe('local_codex:gpt-5.5');
    const other = chatModelGroups(config)[0]?.options[0];
    if (!other) throw new Error('no option');
    expect(withChatModel(chosen, other).ai?.chat).toEqual({ provider: 'deepseek', model: 'deepseek-v4-flash' });
  });
});

function renderComposer(patch: Partial<ComposerProps> = {}) {
  const props: ComposerProps = {
    busy: false, cancelling: false, settling: false, disabled: false, hasMessages: false, config: deepseek,
    onSend: vi.fn(async () => true), onStop: vi.fn(), onChooseModel: vi.fn(), onAttachmentError: vi.fn(), ...patch,
  };
  const { rerender } = render(<Composer {...props} />);
  return {
    props,
    input: screen.getByPlaceholderText<HTMLTextAreaElement>(props.hasMessages ? '继续和助理对话…' : '告诉助理你想做什么…'),
    update: (next: Partial<ComposerProps>) => rerender(<Composer {...props} {...next} />),
  };
}
const png = () => new File([new Uint8Array([137, 80, 78, 71])], 'a.png', { type: 'image/png' });

describe('composer', () => {
  it('sends on Enter, not on Shift+Enter nor during composition, and never a blank text', () => {
    const { props, input } = renderComposer();
    fireEvent.change(input, { target: { value: '   ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(props.onSend).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: 'hello' } });
    fireEvent.keyDown(input, { key: 'Enter', shiftKey: true });
    fireEvent.keyDown(input, { key: 'Enter', isComposing: true });
    expect(props.onSend).not.toHaveBeenCalled();
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(props.onSend).toHaveBeenCalledWith('hello', [], expect.objectContaining({ providerId: 'deepseek', modelId: 'mine' }));
    expect(input.value).toBe('');
  });

  it('attaches a pasted image instead of its text, drops only images, and sends one image alone', async () => {
    const { props, input } = renderComposer();
    const pasteImage = { clipboardData: { items: [{ kind: 'file', getAsFile: png }, { kind: 'string', getAsFile: () => null }] } };
    expect(fireEvent.paste(input, pasteImage)).toBe(false);
    await act(() => readFiles());
    expect(screen.getByAltText('附件 1')).toBeTruthy();
    const pasteText = { items: [{ kind: 'string', getAsFile: () => null }], getData: (type: string) => (type === 'text/plain' ? 'words' : '') };
    expect(fireEvent.paste(input, { clipboardData: pasteText })).toBe(true);
    const card = input.closest('.chat-composer') as HTMLElement;
    fireEvent.drop(card, { dataTransfer: { files: [new File(['x'], 'a.txt', { type: 'text/plain' }), png()] } });
    await act(() => readFiles());
    expect(screen.getAllByRole('img')).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: '发送' }));
    expect(props.onSend).toHaveBeenCalledWith('', [expect.objectContaining({ media_type: 'image/png' }), expect.objectContaining({ media_type: 'image/png' })], expect.anything());
  });

  it('gets back the text and the images of a refused send, but not over what the user typed since', async () => {
    for (const typedSince of ['', 'new words']) {
      let refuse: (accepted: boolean) => void = () => undefined;
      const { input } = renderComposer({ onSend: () => new Promise<boolean>((resolve) => { refuse = resolve; }) });
      fireEvent.paste(input, { clipboardData: { items: [{ kind: 'file', getAsFile: png }] } });
      await act(() => readFiles());
      fireEvent.change(input, { target: { value: 'look at this' } });
      fireEvent.keyDown(input, { key: 'Enter' });
      expect(input.value).toBe('');
      fireEvent.change(input, { target: { value: typedSince } });
      await act(async () => refuse(false));
      expect(input.value).toBe(typedSince || 'look at this');
      expect(screen.getByAltText('附件 1')).toBeTruthy();
      cleanup();
    }
  });

  it('takes focus back when it becomes usable again, unless focus is elsewhere', () => {
    const { input, update } = renderComposer({ busy: true });
    expect(document.activeElement).toBe(document.body);
    update({ busy: false });
    expect(document.activeElement).toBe(input);
    update({ busy: true });
    const elsewhere = document.body.appendChild(document.createElement('button'));
    elsewhere.focus();
    update({ busy: false });
    expect(document.activeElement).toBe(elsewhere);
    elsewhere.remove();
  });

  it('asks the native side for the image when a paste brings nothing, and attaches only what it finds', async () => {
    let answer: unknown = { media_type: 'image/jpeg', data_base64: '/9j/' };
    const native = new FakeNative('main').on('read_clipboard_image_for_chat', () => answer);
    const { props, input } = renderComposer();
    const empty = { clipboardData: { items: [], getData: () => '' } };
    fireEvent.paste(input, empty);
    await act(() => settle());
    expect(screen.getByAltText('附件 1').getAttribute('src')).toBe('data:image/jpeg;base64,/9j/');
    answer = null;
    fireEvent.paste(input, empty);
    fireEvent.paste(input, { clipboardData: { items: [], getData: () => 'typed text' } });
    await act(() => settle());
    expect(screen.queryByAltText('附件 2')).toBeNull();
    expect(native.callsOf('read_clipboard_image_for_chat')).toHaveLength(2);
    native.on('read_clipboard_image_for_chat', () => {
      throw 'unreadable';
    });
    fireEvent.paste(input, empty);
    await act(() => settle());
    expect(props.onAttachmentError).toHaveBeenCalledWith('无法读取图片，请重新粘贴或通过“+”添加');
  });

  // The web view hands the page only the HTML beside a desktop clipboard's image.
  it.each([
    ['a browser\'s "Copy image" asks the native side for the image and pastes no markup',
      '<meta charset="utf-8"><img src="https://example.com/cat.png" alt="cat">', ['data:image/png;base64,iVBORw0K']],
    ['cells copied from a spreadsheet beside their picture leave the paste to the text area',
      '<meta charset="utf-8"><table><tr><td>cell A1</td><td><img src="chart.png"></td></tr></table>', []],
  ])('%s', async (_name, html, attached) => {
    const native = new FakeNative('main').on('read_clipboard_image_for_chat', () => ({ media_type: 'image/png', data_base64: 'iVBORw0K' }));
    const { input } = renderComposer();
    const copied = { items: [{ kind: 'string', type: 'text/html', getAsFile: () => null }], getData: (type: string) => (type === 'text/html' ? html : '') };
    expect(fireEvent.paste(input, { clipboardData: copied })).toBe(attached.length === 0);
    await act(() => settle());
    expect(native.callsOf('read_clipboard_image_for_chat')).toHaveLength(attached.length);
    expect(screen.queryAllByRole('img').map((image) => image.getAttribute('src'))).toEqual(attached);
    expect(input.value).toBe('');
  });

  it('ignores a drop while disabled', async () => {
    renderComposer({ busy: true });
    const card = document.querySelector('.chat-composer') as HTMLElement;
    fireEvent.drop(card, { dataTransfer: { files: [png()] } });
    await act(() => readFiles());
    expect(screen.queryByAltText('附件 1')).toBeNull();
    expect(screen.getByRole('button', { name: '停止' })).toBeTruthy();
  });

  it('a disabled configured provider reads "未配置" and the menu says the model is unavailable', () => {
    const disabled: AppConfig = { ai: { ...deepseek.ai, providers: { deepseek: { ...deepseek.ai?.providers?.deepseek, enabled: false } } } };
    renderComposer({ config: disabled });
    expect(screen.getByRole('button', { name: '发送' })).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('button', { name: /未配置/ }));
    expect(within(screen.getByRole('menu')).getByText('当前聊天模型不可用，请重新选择')).toBeTruthy();
  });

  it.each([
    // An advanced model set for zov is not the chat's model.
    ['no chat model chosen while models are there', { ai: { ...deepseek.ai, chat: {}, input_assistant: { provider: 'deepseek', model: 'mine' } } },
      '还没有选择聊天模型，请点击右侧的「未配置」选择一个'],
    ['no model service at all', {}, '还没有可用的聊天模型，请先在「模型」页配置大模型服务商'],
    ['a chosen model', deepseek, null],
  ])('says why nothing can be sent: %s', (_case, config, hint) => {
    renderComposer({ config: config as AppConfig });
    expect(document.querySelector('.chat-model-hint')?.textContent ?? null).toBe(hint);
  });
});

describe('the draft over a new load of the page', () => {
  it('comes back in a composer mounted anew until it is sent', async () => {
    const first = renderComposer();
    fireEvent.change(first.input, { target: { value: '还没发出的草稿' } });
    cleanup();
    const again = renderComposer();
    expect(again.input.value).toBe('还没发出的草稿');
    fireEvent.keyDown(again.input, { key: 'Enter' });
    await act(() => settle());
    expect(again.props.onSend).toHaveBeenCalledWith('还没发出的草稿', [], expect.anything());
    cleanup();
    expect(renderComposer().input.value).toBe('');
  });
});
