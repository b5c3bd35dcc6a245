import { invoke } from '../../src/bridge/bridge';

// expect-error: an argument of commit_knowledge_asset_upload has another type
void invoke('commit_knowledge_asset_upload', { uploadId: null });
