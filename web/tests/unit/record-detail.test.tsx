import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TranscriptionRecord } from '../../src/bridge/native.generated';
import { sizeText, typeLabel } from '../../src/pages/home/detail/attachments';
import { dictationBlocks, usageRow } from '../../src/pages/home/detail/record-detail';
import { RecordDetailDialog } from '../../src/pages/home/detail/RecordDetailDialog';
import { screenshotPaths, voiceInstruction } from '../../src/pages/home/record-fields';
import { t } from '../../src/i18n/translate';
import { FakeNative, settle } from './fake-transport';

const base: TranscriptionRecord = { id: 'r1', text: '', timestamp: 1, audio_file: '', duration_ms: 0 };
const dictation = (extra: Partial<TranscriptionRecord>): TranscriptionRecord => ({ ...base, ...extra });
const assistant = (extra: Partial<TranscriptionRecord>): TranscriptionRecord => ({ ...base, record_type: 'voice_assistant', ...extra });

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => undefined));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('text stages of a dictation', () => {
  const shown = (record: TranscriptionRecord) => dictationBlocks(record).map((block) => [t(block.label), block.text ?? t(block.status?.[0] ?? 'common.close')]);

  it.each([
    ['every stage, final edited by hand', { original_text: '原文', normalized_text: '正则', ai_corrected_text: '优化', text: '最终' },
      [['原始文本', '原文'], ['文本正则化后', '正则'], ['优化后', '优化'], ['最终文本', '最终']]],
    ['final equal to the corrected text', { original_text: '原文', ai_corrected_text: '优化', text: '优化' }, [['原始文本', '原文'], ['优化后', '优化']]],
    ['no original: the text is the original', { text: '只有文本' }, [['原始文本', '只有文本']]],
    ['empty recording', { status: 'empty', text: '' }, [['识别结果', '没有检测到可识别语音']]],
    ['failed recognition keeps its normalised text', { status: 'error', normalized_text: '正则' }, [['识别结果', '语音识别失败'], ['文本正则化后', '正则']]],
  ])('%s', (_case, extra, blocks) => {
    expect(shown(dictation(extra))).toEqual(blocks);
  });
});

describe('usage row', () => {
  const times = (record: TranscriptionRecord) => usageRow(record)?.entries.map((entry) => `${t(entry.label)} ${entry.text}`);

  it.each([
    ['dictation, correction after recognition', dictation({ ai_duration_ms: 1500, asr_duration_ms: 500, asr_provider: 'local', asr_model: 'sensevoice' }),
      ['语音模型 SenseVoice Small · 0.5s', '大模型 1.0s']],
    ['dictation, correction shorter than recognition', dictation({ ai_duration_ms: 1500, asr_duration_ms: 2000 }), ['语音模型 2.0s', '大模型 1.5s']],
    ['assistant, always the whole time', assistant({ ai_duration_ms: 1500, asr_duration_ms: 500, ai_model: 'gpt' }), ['语音模型 0.5s', '大模型 gpt · 1.5s']],
    ['below a tenth of a second', dictation({ asr_duration_ms: 40 }), ['语音模型 0.04s']],
    ['zero and non-finite times do not count', dictation({ asr_duration_ms: 0, ai_duration_ms: Number.NaN }), undefined],
    ['a cloud service by its preset', dictation({ asr_duration_ms: 800, asr_provider: 'elevenlabs', asr_model: 'scribe_v2' }),
      ['语音模型 Scribe v2 · 0.8s']],
    ['a model the service does not preset: its first preset', dictation({ asr_duration_ms: 800, asr_provider: 'soniox', asr_model: 'stt-x' }),
      ['语音模型 Soniox Real-time · 0.8s']],
    ['the account service', dictation({ asr_duration_ms: 800, asr_provider: 'orvane_member', asr_model: 'orvane-asr' }),
      ['语音模型 Orvane语音识别模型 · 0.8s']],
    ['an unknown service and another local model: no name', dictation({ asr_duration_ms: 800, asr_provider: 'custom_asr_1', asr_model: 'm' }),
      ['语音模型 0.8s']],
  ])('%s', (_case, record, entries) => {
    expect(times(record)).toEqual(entries);
  });

  it('shows tokens except for the account models, whose assistant records show credits', () => {
    const usage = { prompt_tokens: 12345, completion_tokens: 6, total_tokens: 12351, credits: 1.234 };
    expect(usageRow(dictation({ ai_model: 'gpt', ai_token_usage: usage }))).toMatchObject({ tokens: { input: 12345, output: 6 }, credits: null });
    expect(usageRow(dictation({ ai_model: 'orvane-pro', ai_token_usage: usage }))).toMatchObject({ tokens: null, credits: null });
    expect(usageRow(assistant({ ai_model: 'orvane-pro', ai_token_usage: usage }))).toMatchObject({ tokens: null, credits: 1.234 });
  });
});

describe('assistant input', () => {
  it.each([
    ['zov', 'success', null],
    ['zov', 'cancelled', 'zov'],
    ['  帮我回复 ', undefined, null],
    ['  说得客气一点 ', undefined, '说得客气一点'],
    ['   ', 'cancelled', null],
  ])('instruction %j on a %s record: %j', (instruction, status, shown) => {
    expect(voiceInstruction(assistant({ voice_instruction: instruction, status }))).toBe(shown);
  });

  it('takes the single screenshot first, trimmed, without blanks or repeats', () => {
    expect(screenshotPaths(assistant({ screenshot_path: ' a.jpg ', screenshot_paths: ['b.jpg', 'a.jpg', ' ', 'c.jpg'] }))).toEqual(['a.jpg', 'b.jpg', 'c.jpg']);
  });
});

describe('attachment labels', () => {
  it.each([
    ['archive.tar.gz', null, null, 'TAR.GZ'],
    ['photo.jpeg', 'image/jpeg', 'image', 'JPG'],
    ['notes.markdown', null, null, 'MD'],
    ['report', 'application/msword', null, 'DOC'],
    ['data', 'application/json; charset=utf-8', null, 'JSON'],
    ['sound', 'audio/x-wav', null, 'WAV'],
    ['clip', 'video/mp4', null, 'MP4'],
    ['movie', 'video/quicktime', null, 'FILE'],
    ['thing', 'application/octet-stream', 'code-snippet', 'CODESNIPPET'],
    ['blob', null, null, 'FILE'],
    ['name.averyverylongextension', null, null, 'FILE'],
  ])('%s (%s, %s) is %s', (display_name, media_type, kind, label) => {
    expect(typeLabel({ asset_id: 'x', display_name, media_type, kind })).toBe(label);
  });

  it.each([
    [0, ''],
    [512.4, '512 B'],
    [1536, '1.5 KB'],
    [12 * 1024 * 1024, '12 MB'],
    [3 * 1024 ** 4, '3072 GB'],
  ])('%d bytes are %j', (bytes, text) => expect(sizeText(bytes)).toBe(text));
});

describe('assistant detail', () => {
  it('shows the detail text over the record text, reloads when the summary changes, and shows an unusable attachment', async () => {
    let answer: unknown = { generated_text: '', attachments: [{ asset_id: 'a', display_name: 'pic.png', media_type: 'image/png', availability: 'missing', size_bytes: 1536 }] };
    const native = new FakeNative('main').on('get_transcription_output_detail', () => answer);
    const record = assistant({ text: '记录的正文', output_summary: { schema_version: 1, detail_state: 'ready' } });
    const { rerender } = render(<RecordDetailDialog record={record} onClose={() => undefined} onPreview={() => undefined} />);
    await act(() => settle());
    const dialog = screen.getByRole('dialog');
    expect(dialog.textContent).toContain('本次没有生成回复正文。');
    expect(dialog.textContent).toContain('这条记录未保存可展示的输入上下文。');
    expect(screen.getByRole('button', { name: '附件 pic.png 无法打开：原附件已不存在' }).textContent).toContain('PNG · 1.5 KB');
    answer = null;
    rerender(<RecordDetailDialog record={{ ...record, output_summary: { schema_version: 1, detail_state: 'changed' } }} onClose={() => undefined} onPreview={() => undefined} />);
    await act(() => settle());
    expect(native.callsOf('get_transcription_output_detail')).toEqual([{ recordId: 'r1' }, { recordId: 'r1' }]);
    expect(dialog.textContent).toContain('记录的正文');
    expect(dialog.textContent).toContain('输出附件详情暂时无法读取，回复正文仍可查看。');
  });

  it.each([
    ['with its summary detail', { schema_version: 1, detail_state: 'summary_only' }],
    ['without an output summary', undefined],
  ])('a failed run %s shows its failure once, as the notice, and no reply', async (_case, summary) => {
    const failure = '无法连接模型服务，请检查网络、代理或服务地址';
    // As the native side answers for a record without a manifest: its text and its error message.
    new FakeNative('main').on('get_transcription_output_detail', () => ({ generated_text: failure, user_notice: failure, attachments: [] }));
    const record = assistant({ status: 'error', text: failure, error_message: failure, output_summary: summary });
    render(<RecordDetailDialog record={record} onClose={() => undefined} onPreview={() => undefined} />);
    await act(() => settle());
    const dialog = screen.getByRole('dialog');
    expect(dialog.textContent).toContain('本次没有生成回复正文。');
    expect(dialog.textContent.split(failure).length).toBe(2);
    expect(dialog.querySelector('.detail-warning')?.textContent).toBe(failure);
  });
});
