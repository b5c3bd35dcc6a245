import { invoke } from '../../src/bridge/bridge';

// expect-error: commit_knowledge_asset_upload has no such argument
void invoke('commit_knowledge_asset_upload', { upload_id: 'u' });
