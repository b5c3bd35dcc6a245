import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { ConfiguredApp } from '../../src/shell/ConfiguredApp';
import { FakeNative, settle } from './fake-transport';

// The chat page's script chunk arrives when the test lets it.
let releaseChat: () => void = () => undefined;
const chatArrived = new Promise<void>((resolve) => (releaseChat = resolve));
vi.mock('../../src/pages/chat/ChatPage', async (original) => {
  await chatArrived;
  return original();
});

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('hasCompletedOnboarding', 'true');
  localStorage.setItem('hasSeenWhatsNew_v0.7.0', 'true');
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  new FakeNative('main')
    .on('list_audio_devices', () => [])
    .on('set_window_chrome_dim', () => null)
    .on('plugin:window|is_maximized', () => false)
    .on('load_chat_session', () => ({ messages: [] }));
});
afterEach(cleanup);

const section = (page: string) => document.querySelector(`.page-area [data-page="${page}"]`) as HTMLElement;

it('draws the home page while another page is on its way, which shows an empty page until it arrives and is kept from then on', async () => {
  render(<ConfiguredApp initialConfig={{ config_version: 3, language: 'auto' }} />);
  await act(() => settle(10));
  expect(section('home').querySelector('.home-page')).not.toBeNull();
  fireEvent.click(screen.getByRole('button', { name: '助理' }));
  expect(section('chat').hidden).toBe(false);
  expect(section('chat').querySelector('.page-placeholder[aria-busy="true"]')).not.toBeNull();

  releaseChat();
  await act(() => vi.dynamicImportSettled());
  await act(() => settle(10));
  const chat = section('chat').querySelector('.chat-page');
  expect(chat).not.toBeNull();
  expect(section('chat').querySelector('.page-placeholder')).toBeNull();
  fireEvent.click(screen.getByRole('button', { name: '首页' }));
  fireEvent.click(screen.getByRole('button', { name: '助理' }));
  expect(section('chat').querySelector('.chat-page')).toBe(chat);
});
