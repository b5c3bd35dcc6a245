import { invoke } from '../../src/bridge/bridge';

// expect-error: commit_knowledge_asset_upload needs the upload id
void invoke('commit_knowledge_asset_upload');
