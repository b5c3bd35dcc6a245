import { invoke } from '../../../bridge/bridge';
import { validateCommittedAsset, type KnowledgeAsset } from './asset-paths';

// Uploads attachments of one built editor into the knowledge asset store:
// begin, the bytes in 1 MiB chunks over the raw-body bridge, commit. Closing
// the editor aborts every upload still running, so the native side can drop
// its staging data, and refuses a commit that finishes afterwards.

export const UPLOAD_CHUNK_BYTES = 1_048_576;

export type UploadSource = 'paste' | 'drop';

export interface Chunk {
  offset: number;
  length: number;
}

export function chunkPlan(totalBytes: number, chunkBytes = UPLOAD_CHUNK_BYTES): Chunk[] {
  if (!Number.isSafeInteger(totalBytes) || totalBytes < 0) throw new Error('Invalid attachment byte length');
  if (!Number.isSafeInteger(chunkBytes) || chunkBytes <= 0) throw new Error('Invalid attachment chunk size');
  const chunks: Chunk[] = [];
  for (let offset = 0; offset < totalBytes; offset += chunkBytes) {
    chunks.push({ offset, length: Math.min(chunkBytes, totalBytes - offset) });
  }
  return chunks;
}

const CLOSED = 'The attachment editor was closed';

export class AttachmentUploadCoordinator {
  private readonly active = new Set<string>();
  private closed = false;

  // A method, not the field: the compiler would take the field as unchanged across an await.
  private isClosed(): boolean {
    return this.closed;
  }

  async upload(file: File, source: UploadSource): Promise<KnowledgeAsset> {
    if (this.isClosed()) throw new Error(CLOSED);
    const begun = await invoke('begin_knowledge_asset_upload', {
      fileName: file.name,
      mediaType: file.type || 'application/octet-stream',
      totalBytes: file.size,
      source,
    });
    const uploadId = (begun as { uploadId?: unknown } | null)?.uploadId;
    if (typeof uploadId !== 'string' || uploadId === '') throw new Error('The attachment service did not return an upload id');
    this.active.add(uploadId);
    try {
      for (const chunk of chunkPlan(file.size)) {
        if (this.isClosed()) throw new Error(CLOSED);
        const bytes = await file.slice(chunk.offset, chunk.offset + chunk.length).arrayBuffer();
        await invoke('append_knowledge_asset_upload_chunk', bytes, {
          headers: { 'x-orvane-upload-id': uploadId, 'x-orvane-upload-offset': String(chunk.offset) },
        });
      }
      if (this.isClosed()) throw new Error(CLOSED);
      const asset = await invoke('commit_knowledge_asset_upload', { uploadId });
      this.active.delete(uploadId);
      if (this.isClosed()) throw new Error('The attachment editor closed while commit was finishing');
      return validateCommittedAsset(asset);
    } catch (error) {
      if (this.active.delete(uploadId)) {
        await invoke('abort_knowledge_asset_upload', { uploadId }).catch(() => undefined);
      }
      throw error;
    }
  }

  async close(): Promise<void> {
    this.closed = true;
    // Taken out first, so an upload failing meanwhile does not abort its id a second time.
    const ids = [...this.active];
    this.active.clear();
    await Promise.allSettled(ids.map((uploadId) => invoke('abort_knowledge_asset_upload', { uploadId })));
  }
}
