import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RunErrorNotice } from '../../src/pages/chat/ChatNotices';

afterEach(cleanup);

const wrongKey = {
  message: 'API Key 无效或已失效，请检查当前模型服务商配置',
  code: 'AUTH',
  detail: 'Incorrect API key provided: sk-wr****. You can find your API key at ***',
  providerId: 'openai',
  modelId: 'gpt-5',
  retryable: false,
};

describe('the run-error notice', () => {
  it('leads with the failure class text and shows the provider words as the detail only', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<RunErrorNotice error={wrongKey} config={{}} retryDisabled={false} onRetry={() => undefined} onDismiss={() => undefined} />);
    const alert = screen.getByRole('alert');
    expect(alert.querySelector('strong')?.textContent).toBe(wrongKey.message);
    expect(alert.querySelector('.chat-run-error-detail')?.textContent).toBe(`服务返回 ${wrongKey.detail}`);
    fireEvent.click(screen.getByText('复制错误'));
    await Promise.resolve();
    expect(writeText).toHaveBeenCalledWith([wrongKey.message, `服务返回 ${wrongKey.detail}`, 'OpenAI · gpt-5'].join('\n'));
  });

  it('shows no detail line when there is none or it repeats the message', () => {
    for (const detail of [undefined, wrongKey.message]) {
      render(<RunErrorNotice error={{ ...wrongKey, detail }} config={{}} retryDisabled={false} onRetry={() => undefined} onDismiss={() => undefined} />);
      expect(screen.getByRole('alert').querySelector('.chat-run-error-detail')).toBeNull();
      cleanup();
    }
  });
});
