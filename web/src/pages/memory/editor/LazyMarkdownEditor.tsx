import { lazy, Suspense } from 'react';
import type { KnowledgeMarkdownEditorProps } from './KnowledgeMarkdownEditor';

// The editor is its own script chunk, loaded when a page first shows it; an
// empty editor frame stands in meanwhile.
const KnowledgeMarkdownEditor = lazy(() => import('./KnowledgeMarkdownEditor'));

export function MarkdownEditor(props: KnowledgeMarkdownEditorProps) {
  return (
    <Suspense fallback={<div className={`knowledge-editor-frame is-loading ${props.className ?? ''}`} />}>
      <KnowledgeMarkdownEditor {...props} />
    </Suspense>
  );
}
