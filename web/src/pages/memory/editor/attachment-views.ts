import type { Mark, Node } from '@milkdown/kit/prose/model';
import type { MarkViewConstructor, NodeViewConstructor } from '@milkdown/kit/prose/view';
import { invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import { attachmentName, imageSourceClass, isManagedPath } from './asset-paths';

// The views of attachments inside the knowledge editor: managed images show a
// preview the native side reads from the asset store, other references a file
// token; managed links check that their file still exists. A refresh event sent
// to a view's element makes it look again.

export const ASSET_REFRESH_EVENT = 'orvane:knowledge-asset-refresh';

// What the views tell the editor frame about the document's references.
export interface AttachmentReporter {
  setUnsupported(view: object, unsupported: boolean): void;
  statusUnavailable(): void;
}

const fallbackName = () => t('memory.detail.assetFallbackName');

function statusLine(): HTMLSpanElement {
  const line = document.createElement('span');
  line.className = 'knowledge-asset-status';
  line.hidden = true;
  return line;
}

const IMAGE_STATES = ['is-loading', 'is-ready', 'is-file', 'is-missing'] as const;
type ImageState = (typeof IMAGE_STATES)[number];

export function imageView(reporter: AttachmentReporter): NodeViewConstructor {
  return (initial) => {
    let node: Node = initial;
    let evaluation = 0;
    let destroyed = false;
    const dom = document.createElement('span');
    dom.className = 'knowledge-image-node';
    dom.contentEditable = 'false';
    dom.draggable = true;
    const image = document.createElement('img');
    const token = document.createElement('span');
    const status = statusLine();
    dom.append(image, token, status);
    const identity = {};

    const attrs = () => node.attrs as { src: string; alt: string; title: string };
    const show = (state: ImageState, missingName?: string) => {
      dom.classList.remove(...IMAGE_STATES);
      dom.classList.add(state);
      image.hidden = state !== 'is-ready';
      token.hidden = state === 'is-ready' || state === 'is-loading';
      status.hidden = missingName === undefined;
      status.textContent = missingName === undefined ? '' : t('memory.detail.assetMissing', { name: missingName });
    };

    const evaluate = () => {
      const number = ++evaluation;
      const current = () => !destroyed && number === evaluation;
      const { src, alt, title } = attrs();
      const name = attachmentName(src, alt, fallbackName());
      image.alt = alt;
      image.title = title || alt;
      image.removeAttribute('src');
      const sourceClass = imageSourceClass(src);
      reporter.setUnsupported(identity, sourceClass === 'ephemeral' || sourceClass === 'unsupported');
      // A remote address is shown, never fetched: text a model wrote must not
      // make the page contact any host it names.
      const label = sourceClass === 'remote' ? src.trim() : name;
      token.className = sourceClass === 'remote' ? 'knowledge-file-token is-remote' : 'knowledge-file-token';
      token.textContent = `[${label}]`;
      token.title = label;
      if (sourceClass === 'remote') {
        show('is-file');
        return;
      }
      if (sourceClass !== 'managed') {
        show('is-file');
        return;
      }
      show('is-loading');
      const fallBack = () =>
        invoke('knowledge_asset_exists', { assetPath: src.trim() }).then(
          (exists) => {
            if (!current()) return;
            if (exists) show('is-file');
            else show('is-missing', name);
          },
          (error: unknown) => {
            if (!current()) return;
            console.warn('[KnowledgeMarkdownEditor] attachment existence check failed', error);
            show('is-file');
            reporter.statusUnavailable();
          },
        );
      invoke('get_knowledge_asset_preview_data_url', { assetPath: src.trim() }).then(
        (url) => {
          if (!current()) return;
          if (typeof url !== 'string' || !url.toLowerCase().startsWith('data:image/')) {
            void fallBack();
            return;
          }
          image.onerror = () => {
            if (current()) show('is-file');
          };
          image.src = url;
          show('is-ready');
        },
        () => {
          if (current()) void fallBack();
        },
      );
    };
    const refresh = () => evaluate();
    dom.addEventListener(ASSET_REFRESH_EVENT, refresh);
    evaluate();

    return {
      dom,
      update(next) {
        if (next.type !== node.type) return false;
        const before = attrs();
        node = next;
        const after = attrs();
        if (before.src !== after.src || before.alt !== after.alt || before.title !== after.title) evaluate();
        return true;
      },
      ignoreMutation: () => true,
      stopEvent: () => false,
      destroy() {
        destroyed = true;
        dom.removeEventListener(ASSET_REFRESH_EVENT, refresh);
        image.removeAttribute('src');
        reporter.setUnsupported(identity, false);
      },
    };
  };
}

export function linkView(reporter: AttachmentReporter): MarkViewConstructor {
  return (mark: Mark) => {
    const anchor = document.createElement('a');
    for (const [name, value] of Object.entries(mark.attrs as Record<string, unknown>)) {
      if (typeof value === 'string' && value !== '') anchor.setAttribute(name, value);
    }
    const href = typeof mark.attrs.href === 'string' ? mark.attrs.href : '';
    if (!isManagedPath(href.trim())) return { dom: anchor };

    const dom = document.createElement('span');
    dom.className = 'knowledge-link-node';
    const status = statusLine();
    status.contentEditable = 'false';
    dom.append(anchor, status);
    let evaluation = 0;
    let destroyed = false;
    const check = () => {
      const number = ++evaluation;
      const current = () => !destroyed && number === evaluation;
      invoke('knowledge_asset_exists', { assetPath: href.trim() }).then(
        (exists) => {
          if (!current()) return;
          const name = attachmentName(href, anchor.textContent, fallbackName());
          dom.classList.toggle('is-missing', !exists);
          status.hidden = exists;
          status.textContent = exists ? '' : t('memory.detail.assetMissing', { name });
        },
        (error: unknown) => {
          if (!current()) return;
          console.warn('[KnowledgeMarkdownEditor] attachment existence check failed', error);
          reporter.statusUnavailable();
        },
      );
    };
    dom.addEventListener(ASSET_REFRESH_EVENT, check);
    check();
    return {
      dom,
      contentDOM: anchor,
      ignoreMutation: (mutation) => status.contains(mutation.target),
      destroy() {
        destroyed = true;
        dom.removeEventListener(ASSET_REFRESH_EVENT, check);
      },
    };
  };
}
