import { CrepeBuilder } from '@milkdown/crepe/builder';
import { cursor } from '@milkdown/crepe/feature/cursor';
import { linkTooltip } from '@milkdown/crepe/feature/link-tooltip';
import { listItem } from '@milkdown/crepe/feature/list-item';
import { placeholder as placeholderFeature } from '@milkdown/crepe/feature/placeholder';
import '@milkdown/crepe/theme/common/prosemirror.css';
import '@milkdown/crepe/theme/common/reset.css';
import '@milkdown/crepe/theme/common/cursor.css';
import '@milkdown/crepe/theme/common/list-item.css';
import '@milkdown/crepe/theme/common/link-tooltip.css';
import '@milkdown/crepe/theme/common/placeholder.css';
import { editorViewCtx, remarkCtx } from '@milkdown/kit/core';
import type { Ctx } from '@milkdown/kit/ctx';
import { uploadConfig } from '@milkdown/kit/plugin/upload';
import { imageSchema, linkSchema } from '@milkdown/kit/preset/commonmark';
import type { Node as ProseNode } from '@milkdown/kit/prose/model';
import { Decoration, type EditorView } from '@milkdown/kit/prose/view';
import { $view } from '@milkdown/kit/utils';
import { useEffect, useRef, useState } from 'react';
import { t } from '../../../i18n/translate';
import { applySurfaceAttributes } from '../shared/input-attributes';
import { linkTargetClass } from './asset-paths';
import { ASSET_REFRESH_EVENT, imageView, linkView, type AttachmentReporter } from './attachment-views';
import { imageTitles } from './image-titles';
import { SourcePreserver, type ParseMarkdown } from './source-preservation';
import './editor.css';
import { AttachmentUploadCoordinator, type UploadSource } from './upload-coordinator';

// The bullet of a list item, a plain dot. The editor's own bullet clips its dot
// through an id that every item repeats, and a web view that resolves such an
// id to its first use draws the first item's bullet only.
const BULLET_ICON = '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><circle cx="12" cy="12" r="3"/></svg>';

// The rich Markdown editor of the memory pages, on Milkdown's Crepe builder
// with only the cursor, list item, link tooltip and placeholder features: no
// image block, block menu, toolbar, code-block editor, table, math, top bar or
// AI, so none of their code is loaded either. The host
// decides when outside content replaces the text: a new `editorKey` (or mode)
// rebuilds the editor from `initialValue`. In knowledge mode pasted and dropped
// files are uploaded into the note folder's asset store and inserted as image
// or link references.

export type AssetMode = 'disabled' | 'knowledge';

export interface KnowledgeMarkdownEditorProps {
  editorKey: string;
  initialValue: string;
  placeholder?: string;
  className?: string;
  ariaLabel?: string;
  assetMode?: AssetMode;
  onEditorReady?: (view: EditorView) => void;
  onInputActivity?: () => void;
  onInputSettled?: () => void;
  assetRefreshToken?: number;
  onChange?: (markdown: string) => void;
  onFocus?: () => void;
  onBlur?: () => void;
}


function hasUnsafeLink(doc: ProseNode): boolean {
  let unsafe = false;
  doc.descendants((node) => {
    if (unsafe) return false;
    for (const mark of node.marks) {
      if (mark.type.name === 'link' && linkTargetClass(String(mark.attrs.href ?? '')) === 'unsafe') unsafe = true;
    }
    return true;
  });
  return unsafe;
}

function isActivityKey(event: KeyboardEvent): boolean {
  if (event.metaKey || event.ctrlKey || event.altKey) return false;
  return event.key.length === 1 || ['Backspace', 'Delete', 'Enter'].includes(event.key);
}

export default function KnowledgeMarkdownEditor(props: KnowledgeMarkdownEditorProps) {
  const {
    editorKey,
    assetMode = 'disabled',
    placeholder = t('memory.detail.contentPlaceholder'),
    ariaLabel = t('memory.detail.contentPlaceholder'),
    className = '',
    assetRefreshToken = 0,
  } = props;
  const latest = useRef(props);
  latest.current = props;
  const labelRef = useRef(ariaLabel);
  labelRef.current = ariaLabel;
  const frameRef = useRef<HTMLDivElement>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const [loading, setLoading] = useState(true);
  const [uploadError, setUploadError] = useState<string | null>(null);
  const [statusUnavailable, setStatusUnavailable] = useState(false);
  const [unsupportedCount, setUnsupportedCount] = useState(0);
  const [unsafeLink, setUnsafeLink] = useState(false);
  const coordinatorRef = useRef<AttachmentUploadCoordinator | null>(null);

  // Build and rebuild.
  useEffect(() => {
    const root = rootRef.current;
    if (!root) return undefined;
    setLoading(true);
    setStatusUnavailable(false);
    setUnsafeLink(false);
    const knowledge = assetMode === 'knowledge';
    if (knowledge) {
      void coordinatorRef.current?.close();
      coordinatorRef.current = new AttachmentUploadCoordinator();
    }
    const coordinator = coordinatorRef.current;
    const unsupported = new Set<object>();
    const reporter: AttachmentReporter = {
      setUnsupported(view, isUnsupported) {
        if (isUnsupported) unsupported.add(view);
        else unsupported.delete(view);
        setUnsupportedCount(unsupported.size);
      },
      statusUnavailable: () => setStatusUnavailable(true),
    };
    const crepe = new CrepeBuilder({ root, defaultValue: latest.current.initialValue })
      .addFeature(cursor)
      .addFeature(listItem, { bulletIcon: BULLET_ICON })
      .addFeature(linkTooltip)
      .addFeature(placeholderFeature, { text: placeholder, mode: 'doc' });
    let reported = latest.current.initialValue;
    // Set once the editor has read the note: maps its Markdown back to the note's own text.
    let preserver: SourcePreserver | null = null;
    const noteText = (markdown: string) => preserver?.restore(markdown) ?? markdown;
    let source: UploadSource = 'paste';
    const view = (ctx: Ctx) => ctx.get(editorViewCtx);
    const surface = (ctx: Ctx) => applySurfaceAttributes(view(ctx).dom, labelRef.current);
    const uploadFiles = async (files: FileList, ctx: Ctx): Promise<ProseNode[]> => {
      const { schema } = view(ctx).state;
      const imageType = schema.nodes.image;
      const linkType = schema.marks.link;
      if (!knowledge || !coordinator) return [];
      if (!imageType || !linkType) {
        setUploadError(t('memory.detail.assetEditorUnavailable'));
        return [];
      }
      setUploadError(null);
      const uploadSource = source;
      const nodes: ProseNode[] = [];
      for (const file of Array.from(files)) {
        try {
          const asset = await coordinator.upload(file, uploadSource);
          if (nodes.length > 0) nodes.push(schema.text(' '));
          nodes.push(
            asset.kind.toLowerCase() === 'image' || asset.mimeType.toLowerCase().startsWith('image/')
              ? imageType.create({ src: asset.relativePath, alt: asset.displayName, title: '' })
              : schema.text(asset.displayName, [linkType.create({ href: asset.relativePath, title: '' })]),
          );
        } catch (error) {
          console.error('[KnowledgeMarkdownEditor] attachment import failed', error);
          setUploadError(t('memory.detail.assetImportFailed', { name: file.name }));
        }
      }
      return nodes;
    };
    crepe.editor.config((ctx) => {
      ctx.update(uploadConfig.key, (previous) => ({
        ...previous,
        enableHtmlFileUploader: false,
        uploader: (files, _schema, uploadCtx) => uploadFiles(files, uploadCtx),
        getInsertPos: (event, _ctx, position) => {
          source = typeof DragEvent !== 'undefined' && event instanceof DragEvent ? 'drop' : 'paste';
          return position;
        },
        uploadWidgetFactory: (pos, widgetOptions) => {
          const placeholderElement = document.createElement('span');
          placeholderElement.className = 'knowledge-asset-upload-placeholder';
          placeholderElement.textContent = t('memory.detail.assetUploading');
          return Decoration.widget(pos, placeholderElement, widgetOptions);
        },
      }));
    });
    crepe.editor.use(imageTitles);
    if (knowledge) crepe.editor.use([$view(imageSchema.node, () => imageView(reporter)), $view(linkSchema.mark, () => linkView(reporter))]);
    crepe.on((listener) => {
      listener.mounted((ctx) => {
        surface(ctx);
        const remark = ctx.get(remarkCtx);
        const parse: ParseMarkdown = (text) => remark.parse(text);
        preserver = new SourcePreserver(parse, latest.current.initialValue, crepe.getMarkdown());
        setUnsafeLink(hasUnsafeLink(view(ctx).state.doc));
        latest.current.onEditorReady?.(view(ctx));
      });
      listener.focus((ctx) => {
        surface(ctx);
        latest.current.onFocus?.();
      });
      listener.blur(() => {
        // The last keystrokes may still wait for the listener's debounce; the
        // host saves on blur, so it gets them now.
        const markdown = noteText(crepe.getMarkdown());
        if (markdown !== reported) {
          reported = markdown;
          latest.current.onChange?.(markdown);
        }
        latest.current.onBlur?.();
      });
      listener.markdownUpdated((ctx, editorMarkdown) => {
        setUnsafeLink(hasUnsafeLink(view(ctx).state.doc));
        const markdown = noteText(editorMarkdown);
        if (markdown === reported) return;
        reported = markdown;
        latest.current.onChange?.(markdown);
      });
    });
    let destroyed = false;
    const created = crepe.create().then(
      () => {
        if (!destroyed) setLoading(false);
      },
      (error: unknown) => console.error('[KnowledgeMarkdownEditor] editor creation failed', error),
    );
    return () => {
      destroyed = true;
      void created.then(() => crepe.destroy());
      setUnsupportedCount(0);
    };
    // The editor is rebuilt only for a new key or mode; the rest is read when used.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editorKey, assetMode]);

  useEffect(
    () => () => {
      void coordinatorRef.current?.close();
    },
    [],
  );

  // Input activity for the host's autosave, seen before the editor handles it.
  useEffect(() => {
    const frame = frameRef.current;
    if (!frame) return undefined;
    const activity = () => latest.current.onInputActivity?.();
    const onKey = (event: KeyboardEvent) => {
      if (isActivityKey(event)) activity();
    };
    const onCompositionEnd = () => requestAnimationFrame(() => latest.current.onInputSettled?.());
    const inert = (event: MouseEvent) => {
      if (assetMode !== 'knowledge') return;
      if (event.target instanceof Element && event.target.closest('.ProseMirror a')) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    const activityEvents = ['beforeinput', 'compositionstart', 'cut', 'paste', 'drop'];
    frame.addEventListener('keydown', onKey, true);
    for (const name of activityEvents) frame.addEventListener(name, activity, true);
    frame.addEventListener('compositionend', onCompositionEnd, true);
    for (const name of ['click', 'auxclick', 'contextmenu'] as const) frame.addEventListener(name, inert, true);
    return () => {
      frame.removeEventListener('keydown', onKey, true);
      for (const name of activityEvents) frame.removeEventListener(name, activity, true);
      frame.removeEventListener('compositionend', onCompositionEnd, true);
      for (const name of ['click', 'auxclick', 'contextmenu'] as const) frame.removeEventListener(name, inert, true);
    };
  }, [assetMode]);

  useEffect(() => {
    if (assetMode !== 'knowledge' || assetRefreshToken <= 0) return;
    for (const element of rootRef.current?.querySelectorAll('.knowledge-image-node, .knowledge-link-node') ?? []) {
      element.dispatchEvent(new CustomEvent(ASSET_REFRESH_EVENT));
    }
  }, [assetRefreshToken, assetMode]);

  return (
    <div ref={frameRef} className={`knowledge-editor-frame ${className}${loading ? ' is-loading' : ''}`}>
      <div ref={rootRef} className="knowledge-editor-root" />
      {(unsupportedCount > 0 || unsafeLink) && (
        <p className="knowledge-editor-warning" role="status">
          {t('memory.detail.assetReferenceUnavailable')}
        </p>
      )}
      {statusUnavailable && (
        <p className="knowledge-editor-warning" role="status">
          {t('memory.detail.assetStatusUnavailable')}
        </p>
      )}
      {uploadError && (
        <p className="knowledge-editor-error" role="alert">
          {uploadError}
        </p>
      )}
    </div>
  );
}
