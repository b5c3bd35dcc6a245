import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TotalRecallEpisode, TotalRecallEvent, TotalRecallLearningCandidate, TotalRecallLearningDetail } from '../../src/bridge/native.generated';
import { HotkeyProvider } from '../../src/hotkey/HotkeyContext';
import { HomePage } from '../../src/pages/home/HomePage';
import { timelineItems } from '../../src/pages/home/timeline';
import { appliedGroups, candidateDescription, candidateTitle } from '../../src/pages/home/total-recall/candidates';
import { learningPreview, mergeEpisodeUpdate, timeRange, type EpisodeUpdate } from '../../src/pages/home/total-recall/episodes';
import { EpisodeDetailDialog } from '../../src/pages/home/total-recall/EpisodeDetailDialog';
import { Slideshow } from '../../src/pages/home/total-recall/Slideshow';
import type { AppConfig } from '../../src/shell/config';
import { FakeNative, settle } from './fake-transport';

beforeEach(() => {
  // jsdom has no temporary addresses; the pictures' bytes are not what these tests look at.
  URL.createObjectURL = () => 'blob:picture';
  URL.revokeObjectURL = () => undefined;
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const event = (id: string): TotalRecallEvent => ({
  id, timestamp_ms: 0, trigger: 'click', app: 'wechat', screenshot_path: `shots/${id}.jpg`, thumb_path: `thumbs/${id}.jpg`,
  width: 10, height: 10, file_size: 1, draft_related: false,
});
const episode = (id: string, endMs: number, events = [event(`${id}-1`)]): TotalRecallEpisode => ({
  id, activity_key: 'chat', app: 'wechat', start_ms: endMs - 60_000, end_ms: endMs, event_ids: events.map((e) => e.id), events, status: 'open',
});
const eventUpdate = (episodeId: string, endMs: number, added: TotalRecallEvent, extra: Partial<Extract<EpisodeUpdate, { kind: 'event' }>> = {}): EpisodeUpdate => ({
  kind: 'event', episode_id: episodeId, activity_key: 'chat', app: 'wechat', start_ms: 1_000, end_ms: endMs, event_ids: [added.id],
  status: 'open', event: added, ...extra,
});
const ids = (list: TotalRecallEpisode[]) => list.map((e) => [e.id, e.events.map((x) => x.id), e.status, e.end_ms]);

describe('episode updates', () => {
  const list = [episode('b', 2_000), episode('a', 1_000)];
  it.each<[string, EpisodeUpdate, unknown[]]>([
    ['an unknown id is appended with its one event', eventUpdate('c', 500, event('c-1')), [['b', ['b-1'], 'open', 2_000], ['a', ['a-1'], 'open', 1_000], ['c', ['c-1'], 'open', 500]]],
    ['an event already present is not repeated', eventUpdate('a', 1_000, event('a-1')), [['b', ['b-1'], 'open', 2_000], ['a', ['a-1'], 'open', 1_000]]],
    [
      'the closed episode changes in the same step, and the newest end comes first',
      eventUpdate('a', 3_000, event('a-2'), { closed_episode: { id: 'b', status: 'closed', closed_reason: 'app_switch', end_ms: 2_500 } }),
      [['a', ['a-1', 'a-2'], 'open', 3_000], ['b', ['b-1'], 'closed', 2_500]],
    ],
    ['a snapshot replaces its episode', { kind: 'snapshot', episode: { ...episode('a', 1_000), status: 'learned' } }, [['b', ['b-1'], 'open', 2_000], ['a', ['a-1'], 'learned', 1_000]]],
  ])('%s', (_, update, expected) => {
    expect(ids(mergeEpisodeUpdate(list, update))).toEqual(expected);
  });

  it('merges episodes with records by time, equal times by id; an episode without events is left out', () => {
    const records = [{ id: 'r', text: '', timestamp: 2, audio_file: '', duration_ms: 0 }];
    const items = timelineItems(records, [episode('e2', 3_000), episode('a', 2_000), episode('empty', 9_000, [])]);
    expect(items.map((item) => item.id)).toEqual(['e2', 'a', 'r']);
  });
});

const detail = (extra: Partial<TotalRecallLearningDetail>): TotalRecallLearningDetail => ({
  episode_id: 'a', status: 'not_started', status_label: '', input_stats: { frames_total: 0, frames_used: 0, events_total: 0 }, ...extra,
});

describe('learning preview', () => {
  it.each<[Partial<TotalRecallLearningDetail>, unknown]>([
    [{ status: 'learning', summary: 'x' }, { tone: 'learning', label: '学习中', text: '正在从这段截图证据中学习。', hasSummary: false }],
    [{ status: 'manual_requested', status_label: ' 排队中 ' }, { tone: 'learning', label: '排队中', text: '正在从这段截图证据中学习。', hasSummary: false }],
    [{ status: 'failed', failure_reason: ' 模型超时 ' }, { tone: 'failed', label: '学习失败', text: '模型超时', hasSummary: false }],
    [{ status: 'failed' }, { tone: 'failed', label: '学习失败', text: '上次学习没有完成，点开可重试。', hasSummary: false }],
    [{ status: 'completed', summary: '聊了发布计划' }, { tone: 'learned', label: '已学习', text: '聊了发布计划', hasSummary: true }],
    [{ status: 'completed', summary: '  ' }, { tone: 'learned', label: '已学习', text: '已完成学习，暂无可展示总结。', hasSummary: false }],
    [{ status: 'not_started' }, { tone: 'pending', label: '待学习', text: '还没有生成总结，点开可直接学习。', hasSummary: false }],
    [{ status: 'queued' }, { tone: 'pending', label: 'queued', text: '还没有生成总结，点开可直接学习。', hasSummary: false }],
    [{ status: '' }, { tone: 'pending', label: '未知', text: '还没有生成总结，点开可直接学习。', hasSummary: false }],
  ])('%o', (fields, expected) => {
    expect(learningPreview(detail(fields))).toEqual(expected);
  });

  it('prints a range inside one minute once', () => {
    const at = (h: number, m: number, s = 0) => new Date(2026, 0, 1, h, m, s).getTime();
    expect(timeRange(at(9, 5, 1), at(9, 5, 59))).toBe('09:05');
    expect(timeRange(at(9, 5), at(10, 40))).toBe('09:05-10:40');
  });
});

const candidate = (extra: Partial<TotalRecallLearningCandidate>): TotalRecallLearningCandidate => ({ type: 'dictionary', status: 'applied', ...extra });

describe('remembered candidates', () => {
  it.each<[string, Partial<TotalRecallLearningCandidate>, string, string | null]>([
    ['two rules joined by 、', { normalized_value: '欧万 → Orvane、Jim->吉姆' }, '欧万 → Orvane、Jim->吉姆', '新增 2 条语音纠正规则。'],
    ['one rule with its sides', { normalized_value: ' 欧万 => Orvane ' }, '欧万 => Orvane', '以后会把 欧万 纠正为 Orvane。'],
    ['no arrow', { normalized_value: '欧万' }, '欧万', '已更新用户词典。'],
    ['a rule with an empty side is dropped', { normalized_value: '→ Orvane' }, '→ Orvane', '已更新用户词典。'],
    ['a note without title, titled by its file name', { type: 'knowledge_note', target_document: 'memory://notes/项目/Orvane 发布.MD', claim: 'replace' }, 'Orvane 发布', '已整理这篇知识笔记。'],
    ['a section of a note', { type: 'project_knowledge', title: ' 发布 ', section_title: '时间表' }, '发布', '已更新「时间表」小节。'],
    ['a knowledge candidate with nothing to name it', { type: 'knowledge_candidate', subject: ' ' }, '未命名记忆', '已补充到这篇知识笔记。'],
    ['another type', { type: 'preference', claim: '喜欢简短回复' }, '喜欢简短回复', null],
  ])('%s', (_, fields, title, description) => {
    expect([candidateTitle(candidate(fields)), candidateDescription(candidate(fields))]).toEqual([title, description]);
  });

  it('groups only applied candidates, dictionary first, leaving out empty groups', () => {
    const groups = appliedGroups([
      candidate({ type: 'knowledge_note', title: 'k' }),
      candidate({ type: 'dictionary', status: 'pending' }),
      candidate({ type: 'preference' }),
    ]);
    expect(groups.map((group) => [group.title, group.candidates.length])).toEqual([['home.totalRecall.group.knowledge', 1]]);
  });
});

describe('episode detail', () => {
  const open = (answer: TotalRecallLearningDetail, retry?: { running: boolean; onRun: () => void }) => {
    new FakeNative('main').on('get_total_recall_episode_learning_detail', () => answer).on('get_total_recall_image', () => [1]);
    const onDetail = vi.fn();
    render(<EpisodeDetailDialog episode={episode('a', 1_000)} retry={retry} onDetail={onDetail} onUpdates={() => () => undefined}
      onSlideshow={() => undefined} onClose={() => undefined} />);
    return onDetail;
  };

  it('shows the summary, both groups of what was written, and the meta line ending in the retry', async () => {
    const onRun = vi.fn();
    const loaded = detail({
      status: 'completed', summary: '讨论了发布计划', model: 'glm-4', duration_ms: 12_345, usage: { input_tokens: 1, output_tokens: 1, total_tokens: 2, credits: 1.236 },
      candidates: [
        candidate({ normalized_value: '欧万 → Orvane' }),
        candidate({ type: 'knowledge_note', title: '发布计划' }),
        candidate({ type: 'dictionary', status: 'duplicate', normalized_value: '不显示' }),
      ],
    });
    const onDetail = open(loaded, { running: false, onRun });
    await waitFor(() => screen.getByText('讨论了发布计划'));
    expect([...document.querySelectorAll('.recall-candidate-group h4')].map((title) => title.textContent)).toEqual(['用户词典', '知识库']);
    screen.getByText('以后会把 欧万 纠正为 Orvane。');
    expect(screen.queryByText('不显示')).toBeNull();
    expect(document.querySelector('.recall-detail-meta')?.textContent).toBe('模型 glm-4消耗 1.24 积分耗时 12.3s重新学习');
    fireEvent.click(screen.getByRole('button', { name: '重新学习' }));
    expect(onRun).toHaveBeenCalledTimes(1);
    expect(onDetail).toHaveBeenCalledWith(loaded);
  });

  it('says in one line what learning masked', async () => {
    const step = { title: '写入总结与长期记忆候选', status: 'completed', tool: 'write_learning_artifacts' };
    open(detail({ status: 'completed', summary: '新的 token 是 [已隐藏]', steps: [{ ...step, detail: '已隐藏 1 处疑似密码或密钥的值，其余内容已写入' }] }));
    await waitFor(() => screen.getByText('新的 token 是 [已隐藏]'));
    expect(document.querySelector('.recall-detail-note')?.textContent).toBe('已隐藏 1 处疑似密码或密钥的值，其余内容已写入');
  });

  it('without model, duration or credits there is no meta line and no retry', async () => {
    open(detail({ status: 'not_started' }), { running: false, onRun: () => undefined });
    await waitFor(() => screen.getByText('这段回忆还没有生成总结，当前只展示截图证据。'));
    screen.getByText('本轮没有写入长期记忆。');
    expect(screen.queryByRole('button', { name: '重新学习' })).toBeNull();
  });
});

describe('slideshow', () => {
  it('plays 1, 2, 3 and stops; Space starts again at 1; Escape closes and is not passed on', () => {
    vi.useFakeTimers();
    new FakeNative('main').on('get_total_recall_image', () => [1, 2, 3]);
    const onClose = vi.fn();
    const later = vi.fn();
    window.addEventListener('keydown', later);
    render(<Slideshow paths={['a.jpg', 'b.jpg', 'c.jpg']} start={9} onClose={onClose} />);
    const label = () => document.querySelector('.recall-slideshow-label')?.textContent;
    // The start is clamped to the list.
    expect(label()).toBe('照片 3');
    cleanup();
    render(<Slideshow paths={['a.jpg', 'b.jpg', 'c.jpg']} start={0} onClose={onClose} />);
    const seen = [label()];
    for (let step = 0; step < 3; step++) {
      act(() => void vi.advanceTimersByTime(1500));
      seen.push(label());
    }
    expect(seen).toEqual(['照片 1', '照片 2', '照片 3', '照片 3']);
    screen.getByRole('button', { name: '播放' });
    // Only the current picture and its neighbour are in the page.
    expect([...document.querySelectorAll('.recall-slide [data-path]')].map((slot) => slot.getAttribute('data-path'))).toEqual(['b.jpg', 'c.jpg']);
    act(() => void fireEvent.keyDown(window, { key: ' ' }));
    expect(label()).toBe('照片 1');
    screen.getByRole('button', { name: '暂停全面回忆' });
    fireEvent.click(document.querySelector('.recall-slide') as HTMLElement);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(later).not.toHaveBeenCalled();
    window.removeEventListener('keydown', later);
  });
});

describe('episodes on the home page', () => {
  const UNIFIED: AppConfig = { unified_hotkey_mode: 'ShortPressRecord', unified_hotkey: { keys: ['RAlt'], block_keys: true } };
  const mount = () =>
    render(
      <HotkeyProvider config={UNIFIED} setConfig={() => undefined}>
        <HomePage config={UNIFIED} setConfig={() => undefined} onSave={async () => undefined} onboardingCompleted onNavigateToSettings={() => undefined} onNavigateToLogin={() => undefined} />
      </HotkeyProvider>,
    );

  it('fetches a preview once, runs learning once at a time, and a snapshot drops the cached preview', async () => {
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('home-page') ? 100_000 : 0;
    });
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('history-row') ? 60 : 0;
    });
    const now = Date.now();
    let finishRun: (value: TotalRecallLearningDetail) => void = () => undefined;
    const native = new FakeNative('main')
      .on('get_transcriptions', () => ({ version: '1.0', records: [{ id: 'r', text: '听写', timestamp: Math.floor(now / 1000) - 30, audio_file: '', duration_ms: 0 }] }))
      .on('list_total_recall_episodes', () => [episode('e', now)])
      .on('get_total_recall_episode_learning_detail', () => detail({ status: 'completed', summary: '第一次总结' }))
      .on('get_total_recall_image', () => [1])
      .on('run_total_recall_episode_learning', () => new Promise((resolve) => (finishRun = resolve)));
    mount();
    const card = () => document.querySelector('[data-episode-id="e"]') as HTMLElement;
    await waitFor(() => expect(card().textContent).toContain('第一次总结'));
    expect(document.querySelector('.history-card')).toBe(card());
    const menu = () => {
      fireEvent.click(within(card()).getByRole('button', { name: '更多' }));
      return within(card()).getByRole('menuitem', { name: /重新学习|学习中/ });
    };
    fireEvent.click(menu());
    await act(() => settle(5));
    expect(card().textContent).toContain('学习中...');
    expect((menu() as HTMLButtonElement).disabled).toBe(true);
    expect(native.callsOf('run_total_recall_episode_learning')).toEqual([{ episodeId: 'e', retry: true }]);
    await act(async () => {
      finishRun(detail({ status: 'completed', summary: '重新学习后的总结' }));
      await settle(5);
    });
    expect(card().textContent).toContain('重新学习后的总结');
    expect(native.callsOf('get_total_recall_episode_learning_detail')).toHaveLength(1);
    await act(async () => {
      native.send('total-recall-episode-updated', { kind: 'snapshot', episode: episode('e', now) });
      await settle(5);
    });
    await waitFor(() => expect(native.callsOf('get_total_recall_episode_learning_detail')).toHaveLength(2));
  });
});
