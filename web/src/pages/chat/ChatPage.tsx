import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { errorText, invoke } from '../../bridge/bridge';
import type { Attachment } from '../../bridge/native.generated';
import { useBridgeEvents } from '../../bridge/use-bridge-event';
import { usePageVisible } from '../common/use-page-visible';
import { t } from '../../i18n/translate';
import type { ChatPageProps } from '../page-props';
import { chatReducer, INITIAL_CHAT_STATE, type ChatEvent, type ChatSendRequest, type FinishKind } from './chat-state';
import { AnswerWarmUp } from './AnswerWarmUp';
import { ApprovalCard, KnowledgePreview, LoadErrorBanner, RunErrorNotice, type PreviewState } from './ChatNotices';
import { Composer } from './Composer';
import { forgetWaitingPieces, startParsingWorkers } from './markdown-trees';
import type { KnowledgeLinkTarget } from './links';
import { withChatModel, type ChatModelOption } from './model-options';
import { TranscriptList } from './TranscriptList';
import './chat.css';

// The chat page: the stored session, the running turn from its events, approvals,
// stop, retry, errors and the knowledge-file preview. Mounted once by the frame.
export function ChatPage({ config, setConfig, onSave, isActive, onOpenKnowledgeNote }: ChatPageProps) {
  // The chat is out of sight on another page and as much in a window closed
  // to the tray or minimised: what it keeps only for showing goes either way.
  const shown = usePageVisible() && isActive;
  const [state, dispatch] = useReducer(chatReducer, INITIAL_CHAT_STATE);
  const [firstLoad, setFirstLoad] = useState(false);
  const [positioned, setPositioned] = useState(false);
  const [preview, setPreview] = useState<PreviewState | null>(null);
  const loadSequence = useRef(0);
  const frame = useRef<number | null>(null);
  const running = useRef(state);
  running.current = state;

  const load = useCallback(async (): Promise<boolean> => {
    const mine = ++loadSequence.current;
    try {
      const session = await invoke('load_chat_session');
      if (mine !== loadSequence.current) return false;
      dispatch({ type: 'loaded', messages: session.messages });
      return true;
    } catch (error) {
      if (mine === loadSequence.current) dispatch({ type: 'load-failed', error });
      return false;
    }
  }, []);
  useEffect(() => {
    // The pieces of a conversation no longer shown are not parsed for it.
    if (!shown) {
      forgetWaitingPieces();
      return;
    }
    // Answers are parsed in workers, which take a while to load: they start
    // with the page, ahead of the first long answer.
    startParsingWorkers();
    void load().finally(() => setFirstLoad(true));
  }, [shown, load]);

  // A delta carries the whole text so far, and many may arrive within a
  // frame: each only replaces the one waiting, and the newest reaches the
  // state once per frame. Any other event applies the waiting one first, so
  // events reach the state in the order they came.
  const waitingDelta = useRef<ChatEvent | null>(null);
  const dropDelta = useCallback(() => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
    waitingDelta.current = null;
  }, []);
  const applyDelta = useCallback(() => {
    const delta = waitingDelta.current;
    dropDelta();
    if (delta) dispatch({ type: 'chat-event', event: delta, now: Date.now() });
  }, [dropDelta]);
  useEffect(() => dropDelta, [dropDelta]);

  const finish = useCallback(async (kind: FinishKind) => {
    applyDelta();
    dispatch({ type: 'finishing', kind, now: Date.now() });
    const reloaded = await load();
    dispatch({ type: 'finished', reloaded });
  }, [load, applyDelta]);

  useBridgeEvents({
    'chat-event': (event) => {
      if (event.type === 'assistant_delta') {
        waitingDelta.current = event;
        // Rendered within the frame: an update React renders in a task of its
        // own after the frame makes WebKit lay out and draw once more between two frames.
        frame.current ??= requestAnimationFrame(() => flushSync(applyDelta));
        return;
      }
      applyDelta();
      dispatch({ type: 'chat-event', event, now: Date.now() });
      if (event.type === 'done' || event.type === 'cancelled' || event.type === 'error') void finish(event.type);
    },
    'agent-event': (event) => {
      applyDelta();
      dispatch({ type: 'agent-event', event, now: Date.now() });
    },
  });

  // False when the send was refused: the run never started.
  const send = useCallback(async (request: ChatSendRequest, retry: boolean): Promise<boolean> => {
    const current = running.current;
    if (current.busy || current.phase !== 'idle') return false;
    dropDelta();
    dispatch({ type: 'send', request, retry, now: Date.now() });
    try {
      await invoke('send_chat_message', {
        text: request.text, attachments: request.attachments, chatProvider: request.providerId, chatModel: request.modelId,
        chatReasoningEffort: request.reasoningEffort ?? null, chatServiceTier: request.serviceTier ?? null, retry,
      });
      return true;
    } catch (error) {
      dispatch({ type: 'send-failed', error });
      await finish('error');
      return false;
    }
  }, [finish, dropDelta]);

  const onSend = (text: string, attachments: Attachment[], option: ChatModelOption) => {
    const chat = config.ai?.chat;
    return send({
      text, attachments, providerId: option.providerId || chat?.provider?.trim() || null, modelId: option.modelId || chat?.model?.trim() || null,
      reasoningEffort: option.reasoningEffort, serviceTier: option.serviceTier,
    }, false);
  };
  const stop = async () => {
    if (running.current.cancelling) return;
    dispatch({ type: 'stopping' });
    try {
      if (!(await invoke('stop_chat_message'))) await finish('cancelled');
    } catch (error) {
      console.error('stop_chat_message failed', error);
      dispatch({ type: 'stop-failed' });
    }
  };
  const answerApproval = async (approved: boolean) => {
    const { approval, approvalInFlight } = running.current;
    if (!approval || approvalInFlight) return;
    dispatch({ type: 'approval-sending' });
    try {
      await invoke('resolve_chat_approval', { approvalId: approval.approval_id, approved });
    } catch (error) {
      dispatch({ type: 'approval-failed', error });
    }
  };
  const chooseModel = (option: ChatModelOption) => {
    const next = withChatModel(config, option);
    setConfig(next);
    onSave(next).catch((error: unknown) => console.error('[ChatPage] Failed to save chat model:', error));
  };
  const openPreview = useCallback((target: KnowledgeLinkTarget) => {
    setPreview({ status: 'loading', target });
    invoke('get_note', { id: target.identifier }).then(
      (file) => setPreview((shown) => (shown?.target === target ? { status: 'loaded', target, file } : shown)),
      (error: unknown) => setPreview((shown) => (shown?.target === target
        ? { status: 'error', target, message: typeof error === 'string' ? errorText(error) : t('chat.knowledgePreview.notFound') } : shown)),
    );
  }, []);
  const onPositioned = useCallback(() => setPositioned(true), []);

  const hasMessages = state.messages.length > 0;
  // The cover is for the page's start: a start with nothing to show leaves
  // nothing to position, so a first message sent then shows at once.
  useEffect(() => {
    if (firstLoad && !hasMessages) setPositioned(true);
  }, [firstLoad, hasMessages]);
  const initialising = !firstLoad || (hasMessages && !positioned);
  const empty = !hasMessages && !state.streamingText && state.planSteps.length === 0 && state.activity.length === 0 && !state.busy && state.phase === 'idle';
  const settling = state.phase === 'settling' || state.phase === 'finalizing';

  return (
    <div className="chat-page">
      {state.loadError !== null && <LoadErrorBanner message={state.loadError} />}
      <div className="chat-region" aria-busy={initialising}>
        {empty && firstLoad ? (
          <div className="chat-empty">
            <h2>{t('chat.emptyTitle')}</h2>
            <p>{t('chat.emptyDescription')}</p>
          </div>
        ) : (
          <TranscriptList messages={state.messages} visible={shown} initialising={initialising} transientMessages={state.transientMessages}
            streamingText={state.streamingText} pendingCalls={state.pendingCalls} planSteps={state.planSteps} planExplanation={state.planExplanation}
            activity={state.activity} phase={state.phase} retry={state.retry} hideTrailingUsage={state.phase !== 'idle' || !state.trailingUsageVisible}
            onKnowledgeLink={openPreview} onPositioned={onPositioned} />
        )}
        {initialising && (
          <div className="chat-loading-cover"><span className="spinner" aria-hidden="true" />{t('chat.loadingConversation')}</div>
        )}
      </div>
      {state.runError && (
        <RunErrorNotice error={state.runError} config={config} retryDisabled={state.busy || state.phase !== 'idle'}
          onRetry={() => state.lastRequest && void send(state.lastRequest, true)} onDismiss={() => dispatch({ type: 'run-error', error: null })} />
      )}
      {state.approval ? (
        <ApprovalCard approval={state.approval} inFlight={state.approvalInFlight} onAnswer={(approved) => void answerApproval(approved)} />
      ) : (
        <Composer busy={state.busy} cancelling={state.cancelling} settling={settling} disabled={initialising} hasMessages={hasMessages} config={config}
          onSend={onSend} onStop={() => void stop()} onChooseModel={chooseModel}
          onAttachmentError={(message) => dispatch({ type: 'run-error', error: { message, retryable: false } })} />
      )}
      {/* A conversation with answers has drawn them already: nothing is left to warm up. */}
      <AnswerWarmUp idle={!state.busy && state.phase === 'idle' && !hasMessages} />
      {preview && (
        <KnowledgePreview preview={preview} onClose={() => setPreview(null)} onOpenEditor={(id) => {
          setPreview(null);
          onOpenKnowledgeNote(id);
        }} />
      )}
    </div>
  );
}
