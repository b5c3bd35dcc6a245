import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import type { Attachment } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';
import type { AppConfig } from '../../shell/config';
import { keepInSession, keptInSession } from '../../shell/session-keep';
import { useOutsidePress } from '../common/use-outside-press';
import { chatModelGroups, chatSelectionId, type ChatModelOption } from './model-options';

const MIN_HEIGHT_PX = 24;
const MAX_HEIGHT_PX = 160;

export interface ComposerProps {
  busy: boolean;
  cancelling: boolean;
  settling: boolean;
  disabled: boolean;
  hasMessages: boolean;
  config: AppConfig;
  // Settles to false when the send was refused and nothing went out.
  onSend: (text: string, attachments: Attachment[], option: ChatModelOption) => Promise<boolean>;
  onStop: () => void;
  onChooseModel: (option: ChatModelOption) => void;
  onAttachmentError: (message: string) => void;
}

// An image file as an attachment: the data URL's payload and the file's type.
function readImage(file: File): Promise<Attachment> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = typeof reader.result === 'string' ? reader.result : '';
      const comma = url.indexOf(',');
      if (comma < 0) reject(new Error('not a data URL'));
      else resolve({ media_type: file.type, data_base64: url.slice(comma + 1) });
    };
    reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
    reader.readAsDataURL(file);
  });
}
const images = (files: Iterable<File>) => [...files].filter((file) => file.type.startsWith('image/'));
// Whether copied HTML shows any text (an image's alt text is none).
const holdsText = (html: string) => html !== '' && new DOMParser().parseFromString(html, 'text/html').body.textContent.trim() !== '';

function ModelPicker({ config, disabled, onChoose }: { config: AppConfig; disabled: boolean; onChoose: (option: ChatModelOption) => void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useOutsidePress(box, open, close);
  const groups = chatModelGroups(config);
  const selected = chatSelectionId(config);
  const chosen = groups.flatMap((group) => group.options).find((entry) => entry.id === selected);
  const configured = Boolean(config.ai?.chat?.provider?.trim() && config.ai.chat.provider.trim() !== 'none');
  return (
    <div className="chat-model-picker" ref={box} onBlur={(event) => {
      if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setOpen(false);
    }}>
      <button type="button" className="chat-model-trigger" aria-haspopup="menu" aria-expanded={open} disabled={disabled} onClick={() => setOpen(!open)}>
        {chosen?.label ?? t('chat.notConfigured')} <span aria-hidden="true">▾</span>
      </button>
      {open && (
        <div className="chat-model-menu" role="menu">
          {groups.length === 0 && <div className="chat-model-menu-title">{t(configured ? 'chat.modelUnavailable' : 'chat.modelNotConfigured')}</div>}
          {groups.map((group) => (
            <div key={group.title} role="group" aria-label={group.title}>
              <div className="chat-model-menu-title">{group.title}</div>
              {group.options.map((entry) => (
                <button key={entry.id} type="button" role="menuitemradio" aria-checked={entry.id === selected} className="chat-model-option"
                  onClick={() => {
                    setOpen(false);
                    onChoose(entry);
                  }}>
                  <span>{entry.label}</span>
                  {entry.id === selected && <span aria-hidden="true">✓</span>}
                </button>
              ))}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

// The unsent text, kept over a new load of the page.
const DRAFT_KEY = 'orvane-chat-draft';

// The input card: text, image attachments, the model picker and send or stop.
export function Composer(props: ComposerProps) {
  const { busy, cancelling, settling, config } = props;
  // The draft outlives a new load of the page (its web process ended).
  const [text, setText] = useState(() => keptInSession(DRAFT_KEY) ?? '');
  useEffect(() => keepInSession(DRAFT_KEY, text), [text]);
  const [attachments, setAttachments] = useState<Attachment[]>([]);
  const area = useRef<HTMLTextAreaElement>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const disabled = props.disabled || busy || settling;
  const selected = chatSelectionId(config);
  const groups = chatModelGroups(config);
  const option = groups.flatMap((group) => group.options).find((entry) => entry.id === selected);
  const sendable = !disabled && option !== undefined && (text.trim() !== '' || attachments.length > 0);

  const fit = useCallback(() => {
    const element = area.current;
    if (!element) return;
    element.style.height = 'auto';
    element.style.height = `${Math.min(MAX_HEIGHT_PX, Math.max(MIN_HEIGHT_PX, element.scrollHeight))}px`;
  }, []);
  useLayoutEffect(fit, [text, fit]);
  useLayoutEffect(() => {
    window.addEventListener('resize', fit);
    return () => window.removeEventListener('resize', fit);
  }, [fit]);

  const attach = async (files: File[], pasted: boolean) => {
    for (const file of files) {
      try {
        const attachment = await readImage(file);
        setAttachments((previous) => [...previous, attachment]);
      } catch (error) {
        if (pasted) {
          console.error('[Chat] Failed to read pasted image attachment', error);
          props.onAttachmentError(t('chat.attachmentReadFailed'));
        } else {
          console.error('[Chat] Failed to read image attachment', error);
        }
      }
    }
  };
  const attachFromDesktopClipboard = async () => {
    try {
      const attachment = await invoke('read_clipboard_image_for_chat');
      if (attachment) setAttachments((previous) => [...previous, attachment]);
    } catch (error) {
      console.error('[Chat] Failed to read pasted image attachment', error);
      props.onAttachmentError(t('chat.attachmentReadFailed'));
    }
  };
  const send = () => {
    if (!sendable) return;
    const sent = { text, attachments };
    setText('');
    setAttachments([]);
    void props.onSend(text, attachments, option).then((accepted) => {
      if (accepted) return;
      // A refused send (too many or too large images) loses nothing: the text
      // and the images come back, unless the user has begun anew meanwhile.
      setText((current) => (current === '' ? sent.text : current));
      setAttachments((current) => (current.length === 0 ? sent.attachments : current));
    });
  };
  // Sending disables the text area and an approval replaces the composer: focus
  // falls to the page then, and comes back here once the composer is usable.
  useEffect(() => {
    if (disabled) return;
    const active = document.activeElement;
    if (!active || active === document.body) area.current?.focus();
  }, [disabled]);

  return (
    <div className={disabled ? 'chat-composer disabled' : 'chat-composer'}
      onDragOver={(event) => event.preventDefault()}
      onDrop={(event) => {
        event.preventDefault();
        if (!disabled) void attach(images(event.dataTransfer.files), false);
      }}>
      {attachments.length > 0 && (
        <div className="chat-attachments">
          {attachments.map((attachment, index) => (
            <span key={index} className="chat-attachment">
              <img src={`data:${attachment.media_type};base64,${attachment.data_base64}`} alt={t('chat.attachmentAlt', { index: index + 1 })} />
              <button type="button" aria-label={t('chat.removeAttachment')} title={t('chat.removeAttachment')}
                onClick={() => setAttachments((previous) => previous.filter((_, position) => position !== index))}>×</button>
            </span>
          ))}
        </div>
      )}
      <textarea ref={area} className="chat-input" rows={1} value={text} disabled={disabled}
        placeholder={props.hasMessages ? t('chat.continuingPlaceholder') : t('chat.emptyPlaceholder')}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            send();
          }
        }}
        onPaste={(event) => {
          const data = event.clipboardData;
          const pasted = images([...data.items].flatMap((item) => (item.kind === 'file' ? [item.getAsFile()].filter((file): file is File => file !== null) : [])));
          if (pasted.length > 0) {
            event.preventDefault();
            void attach(pasted, true);
          } else if (!data.getData('text/plain') && !holdsText(data.getData('text/html'))) {
            // WebKitGTK hands the page no image of the desktop's clipboard,
            // and beside one not its plain text either: at most its HTML. The
            // HTML of a browser's "Copy image" is the image's tag alone, which
            // is not pasted as markup: the native side reads the image instead.
            // Cells copied from a spreadsheet bring their text in it, and the
            // text area's own paste inserts their plain text.
            event.preventDefault();
            void attachFromDesktopClipboard();
          }
        }} />
      <div className="chat-composer-footer">
        <button type="button" className="chat-round-button" aria-label={t('chat.addContext')} title={t('chat.addContext')} disabled={disabled}
          onClick={() => chooser.current?.click()}>+</button>
        <input ref={chooser} type="file" accept="image/*" multiple hidden onChange={(event) => {
          void attach(images(event.target.files ?? []), false);
          event.target.value = '';
        }} />
        {/* Without a chosen model nothing can be sent: the footer says why, and where to choose one. */}
        {option === undefined && !props.disabled ? (
          <span className="chat-composer-spacer chat-model-hint" role="status">{t(groups.length > 0 ? 'chat.pickChatModel' : 'chat.noChatModels')}</span>
        ) : <span className="chat-composer-spacer" />}
        <ModelPicker config={config} disabled={disabled} onChoose={props.onChooseModel} />
        {busy ? (
          <button type="button" className="chat-round-button stop" aria-label={cancelling ? t('chat.cancelling') : t('chat.stop')}
            title={cancelling ? t('chat.cancelling') : t('chat.stop')} disabled={cancelling} onClick={props.onStop}>■</button>
        ) : (
          <button type="button" className={sendable ? 'chat-round-button send ready' : 'chat-round-button send'} aria-label={t('chat.send')} title={t('chat.send')}
            disabled={!sendable} onClick={send}>↑</button>
        )}
      </div>
    </div>
  );
}
