// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { AttachmentUploadCoordinator, chunkPlan } from '../../src/pages/memory/editor/upload-coordinator';
import { FakeNative } from './fake-transport';

const MiB = 1_048_576;

describe('upload chunk plan', () => {
  it.each([
    [0, []],
    [1, [[0, 1]]],
    [MiB, [[0, MiB]]],
    [2.5 * MiB, [[0, MiB], [MiB, MiB], [2 * MiB, 0.5 * MiB]]],
  ])('%d bytes', (size, chunks) => {
    expect(chunkPlan(size).map((chunk) => [chunk.offset, chunk.length])).toEqual(chunks);
  });

  it.each([[-1], [1.5], [Number.MAX_SAFE_INTEGER + 1], [Number.NaN]])('refuses the length %d', (size) => {
    expect(() => chunkPlan(size)).toThrow('Invalid attachment byte length');
  });

  it.each([[0], [-1], [0.5]])('refuses the chunk size %d', (chunk) => {
    expect(() => chunkPlan(10, chunk)).toThrow('Invalid attachment chunk size');
  });
});

describe('attachment upload coordinator', () => {
  let native: FakeNative;
  const asset = (name: string) => ({
    displayName: name,
    relativePath: `./assets/${name}`,
    kind: 'file',
    mimeType: 'application/octet-stream',
    sizeBytes: 3,
    markdown: `[${name}](./assets/${name})`,
  });
  beforeEach(() => {
    native = new FakeNative()
      .on('begin_knowledge_asset_upload', () => ({ uploadId: 'u1' }))
      .on('append_knowledge_asset_upload_chunk', () => null)
      .on('commit_knowledge_asset_upload', () => asset('a.bin'))
      .on('abort_knowledge_asset_upload', () => null);
  });

  it('announces a file without a media type as octet-stream and commits it', async () => {
    const coordinator = new AttachmentUploadCoordinator();
    await expect(coordinator.upload(new File(['abc'], 'a.bin'), 'drop')).resolves.toMatchObject({ relativePath: './assets/a.bin' });
    expect(native.callsOf('begin_knowledge_asset_upload')).toEqual([
      { fileName: 'a.bin', mediaType: 'application/octet-stream', totalBytes: 3, source: 'drop' },
    ]);
    expect(native.callsOf('abort_knowledge_asset_upload')).toEqual([]);
  });

  it('aborts an upload whose chunk fails, and one whose commit answer is refused', async () => {
    native.on('append_knowledge_asset_upload_chunk', () => {
      throw 'disk full';
    });
    const coordinator = new AttachmentUploadCoordinator();
    await expect(coordinator.upload(new File(['abc'], 'a.bin'), 'paste')).rejects.toBe('disk full');
    expect(native.callsOf('abort_knowledge_asset_upload')).toEqual([{ uploadId: 'u1' }]);

    native.on('append_knowledge_asset_upload_chunk', () => null);
    native.on('commit_knowledge_asset_upload', () => ({ ...asset('a.bin'), markdown: '![a.bin](./assets/a.bin)' }));
    await expect(coordinator.upload(new File(['abc'], 'a.bin'), 'paste')).rejects.toThrow('kind does not match');
    // Refused after its commit: the asset stays stored, nothing is aborted.
    expect(native.callsOf('abort_knowledge_asset_upload')).toHaveLength(1);
  });

  it('an answer without an upload id fails before any chunk', async () => {
    native.on('begin_knowledge_asset_upload', () => ({}));
    await expect(new AttachmentUploadCoordinator().upload(new File(['abc'], 'a.bin'), 'paste')).rejects.toThrow(
      'The attachment service did not return an upload id',
    );
    expect(native.callsOf('append_knowledge_asset_upload_chunk')).toEqual([]);
  });

  it('closing aborts a running upload once and refuses new ones', async () => {
    let releaseChunk: () => void = () => undefined;
    native.on('append_knowledge_asset_upload_chunk', () => new Promise<null>((resolve) => (releaseChunk = () => resolve(null))));
    const coordinator = new AttachmentUploadCoordinator();
    const running = coordinator.upload(new File([new Uint8Array(2 * MiB)], 'big.bin'), 'drop');
    await expect.poll(() => native.callsOf('append_knowledge_asset_upload_chunk').length).toBe(1);
    await coordinator.close();
    releaseChunk();
    await expect(running).rejects.toThrow('The attachment editor was closed');
    expect(native.callsOf('abort_knowledge_asset_upload')).toEqual([{ uploadId: 'u1' }]);
    expect(native.callsOf('commit_knowledge_asset_upload')).toEqual([]);
    await expect(coordinator.upload(new File(['x'], 'x'), 'paste')).rejects.toThrow('The attachment editor was closed');
  });
});
