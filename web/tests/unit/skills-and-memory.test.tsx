import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SkillEntry } from '../../src/bridge/native.generated';
import { MemoryCenter } from '../../src/pages/memory/MemoryCenter';
import { imageView } from '../../src/pages/memory/editor/attachment-views';
import { buildSkill, displayed } from '../../src/pages/skills/skill-save';
import { SkillsPage } from '../../src/pages/skills/SkillsPage';
import type { AppConfig } from '../../src/shell/config';
import { FakeNative, settle } from './fake-transport';

const skill = (name: string, source: 'builtin' | 'user', enabled = true): SkillEntry => ({
  name,
  description: '',
  content: '',
  scope: 'voice_assistant',
  enabled,
  source,
});

beforeEach(() => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('skill from the detail page', () => {
  const skills = [skill('打开网站', 'builtin'), skill('未命名技能', 'user'), skill('周报', 'user', true)];

  it.each<[string, Parameters<typeof buildSkill>[0], { name: string; description: string; content: string }, SkillEntry | null, unknown]>([
    ['every field blank', 'create', { name: ' ', description: '', content: ' ' }, null, { kind: 'nothing' }],
    ['only a description', 'create', { name: '', description: 'd', content: '' }, null, { kind: 'skill', skill: { ...skill('未命名技能 2', 'user', false), description: 'd', content: '告诉 AI 这个技能应该如何执行。' } }],
    ['a trailing space', 'create', { name: '日报 ', description: '', content: 'c' }, null, { kind: 'skill', skill: { ...skill('日报', 'user', false), description: '描述这个技能适合什么zov场景。', content: 'c' } }],
    ['a leading dot', 'create', { name: '.x', description: '', content: '' }, null, { kind: 'error', message: '名称不能包含 / \\ : * ? " < > | ，也不能以 . 开头' }],
    ['a built-in name', 'edit', { name: '打开网站', description: '', content: '' }, skill('周报', 'user'), { kind: 'error', message: '该名称与内置技能冲突，请换一个名称' }],
    ['an edit keeping its state', 'edit', { name: '周报', description: 'x', content: 'y' }, skill('周报', 'user', true), { kind: 'skill', skill: { ...skill('周报', 'user', true), description: 'x', content: 'y' } }],
  ])('%s', (_, mode, inputs, original, expected) => {
    expect(buildSkill(mode, inputs, skills, original)).toEqual(expected);
  });

  it('shows the built-in 打开网站 as 网址直达', () => {
    expect(displayed(skill('打开网站', 'builtin')).name).toBe('网址直达');
    expect(displayed(skill('打开网站', 'user')).name).toBe('打开网站');
  });
});

describe('pages keep the configuration the user chose', () => {
  it('the skills page leaves a switched-off correction off', async () => {
    new FakeNative().on('get_skills', () => [skill('打开网站', 'builtin')]);
    const config = { ai: { correction: { enabled: false } } } as AppConfig;
    const setConfig = vi.fn();
    const onSave = vi.fn(() => Promise.resolve());
    render(<SkillsPage config={config} setConfig={setConfig} onSave={onSave} isActive onNavigateToModel={vi.fn()} onNavigateLibrary={vi.fn()} />);
    await act(() => settle());
    expect(setConfig).not.toHaveBeenCalled();
    expect(onSave).not.toHaveBeenCalled();
  });

  it('"total-recall-updated" takes only the learning settings from the stored configuration', async () => {
    const stored = { theme: 'dark', ai: { memory_learning: { enabled: true }, personal_preference: 'stored' } } as AppConfig;
    const native = new FakeNative()
      .on('list_notes', () => [])
      .on('get_note', () => ({ meta: { id: 'style', title: '', type: 'style', created_at: '', updated_at: '' }, content: '', revision: 'r' }))
      .on('get_config', () => stored);
    let live = { theme: 'light', ai: { personal_preference: 'being edited' } } as AppConfig;
    const setConfig = vi.fn((next: AppConfig | ((previous: AppConfig) => AppConfig)) => {
      live = typeof next === 'function' ? next(live) : next;
    });
    render(
      <MemoryCenter config={live} setConfig={setConfig} onSave={vi.fn()} onNavigateToAi={vi.fn()} onNavigateToModel={vi.fn()} onNavigateLibrary={vi.fn()} />,
    );
    await act(() => settle());
    await act(async () => {
      native.send('total-recall-updated', null);
      await settle();
    });
    expect(live).toEqual({ theme: 'light', ai: { personal_preference: 'being edited', memory_learning: { enabled: true } } });
  });
});

describe('image attachments', () => {
  it('a remote image shows its address and is never fetched', () => {
    const native = new FakeNative();
    const reporter = { setUnsupported: vi.fn(), statusUnavailable: vi.fn() };
    const node = { type: {}, attrs: { src: 'https://tracker.example/pixel.png', alt: 'x', title: '' } };
    const view = imageView(reporter)(node as never, {} as never, () => 0, [], {} as never);
    const dom = view.dom;
    expect(dom.querySelector('img')?.getAttribute('src')).toBeNull();
    expect(dom.textContent).toContain('[https://tracker.example/pixel.png]');
    expect(dom.classList.contains('is-file')).toBe(true);
    expect(native.calls).toEqual([]);
    expect(reporter.setUnsupported).toHaveBeenLastCalledWith(expect.anything(), false);
  });

  it('a data URL counts as an unsupported reference; a managed image previews through the native side', async () => {
    const native = new FakeNative()
      .on('get_knowledge_asset_preview_data_url', () => 'text/plain;base64,AA')
      .on('knowledge_asset_exists', () => false);
    const reporter = { setUnsupported: vi.fn(), statusUnavailable: vi.fn() };
    const ephemeral = imageView(reporter)({ type: {}, attrs: { src: 'data:image/png;base64,AA', alt: '截图', title: '' } } as never, {} as never, () => 0, [], {} as never);
    expect(reporter.setUnsupported).toHaveBeenLastCalledWith(expect.anything(), true);
    ephemeral.destroy?.();
    expect(reporter.setUnsupported).toHaveBeenLastCalledWith(expect.anything(), false);

    const managed = imageView(reporter)({ type: {}, attrs: { src: './assets/%E5%9B%BE.png', alt: '', title: '' } } as never, {} as never, () => 0, [], {} as never);
    await settle();
    expect(native.callsOf('get_knowledge_asset_preview_data_url')).toEqual([{ assetPath: './assets/%E5%9B%BE.png' }]);
    expect(native.callsOf('knowledge_asset_exists')).toEqual([{ assetPath: './assets/%E5%9B%BE.png' }]);
    expect((managed.dom).classList.contains('is-missing')).toBe(true);
    expect((managed.dom).textContent).toContain('找不到“图.png”。');
  });
});
