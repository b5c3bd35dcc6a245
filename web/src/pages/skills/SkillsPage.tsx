import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../../bridge/bridge';
import type { SkillEntry } from '../../bridge/native.generated';
import { useBridgeEvent } from '../../bridge/use-bridge-event';
import { t } from '../../i18n/translate';
import '../memory/memory.css';
import { LibraryBackButton } from '../memory/shared/LibraryBackButton';
import { LlmWarningCard } from '../memory/shared/LlmWarningCard';
import { Switch } from '../common/Switch';
import { isLlmUsable, LLM_PROVIDERS } from '../model/providers/llm-table';
import type { SkillsPageProps } from '../page-props';
import type { SaveStatus } from '../common/autosave';
import { SaveStatusBanner } from '../common/SaveStatusBanner';
import { SkillDetailPage } from './SkillDetailPage';
import { displayed, type SkillMode } from './skill-save';
import './skills.css';

// The skills page ("ai"): the voice assistant's skills as cards with their
// switches, and the detail page to create, edit or view one.

const SAVED_MS = 2000;
const ERROR_MS = 3000;
const HIGHLIGHT_MS = 2200;

export function SkillsPage({ config, isActive, onNavigateToModel, onNavigateLibrary }: SkillsPageProps) {
  const [skills, setSkills] = useState<SkillEntry[]>([]);
  const [status, setStatus] = useState<SaveStatus>('idle');
  const [mode, setMode] = useState<'list' | SkillMode>('list');
  const [selected, setSelected] = useState<SkillEntry | null>(null);
  const [highlighted, setHighlighted] = useState<string | null>(null);
  const statusTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const highlightTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const gridRef = useRef<HTMLDivElement>(null);

  const refresh = useCallback(() => {
    invoke('get_skills').then(setSkills, (error: unknown) => console.error('Failed to refresh skills:', error));
  }, []);

  const flash = (next: SaveStatus) => {
    if (statusTimer.current) clearTimeout(statusTimer.current);
    statusTimer.current = null;
    setStatus(next);
    if (next === 'saved' || next === 'error') {
      statusTimer.current = setTimeout(() => setStatus('idle'), next === 'saved' ? SAVED_MS : ERROR_MS);
    }
  };

  useEffect(() => refresh(), [refresh]);
  useBridgeEvent('skills-changed', refresh);
  useEffect(() => {
    if (!isActive) return undefined;
    refresh();
    const onVisible = () => {
      if (document.visibilityState === 'visible') refresh();
    };
    window.addEventListener('focus', onVisible);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      window.removeEventListener('focus', onVisible);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [isActive, refresh]);
  useEffect(
    () => () => {
      if (statusTimer.current) clearTimeout(statusTimer.current);
      if (highlightTimer.current) clearTimeout(highlightTimer.current);
    },
    [],
  );

  useEffect(() => {
    if (!highlighted || mode !== 'list') return;
    const card = gridRef.current?.querySelector(`[data-skill-name="${CSS.escape(highlighted)}"]`);
    card?.scrollIntoView({ behavior: 'smooth', block: 'center' });
  }, [highlighted, mode]);

  const save = async (skill: SkillEntry, originalName: string | null) => {
    flash('saving');
    try {
      await invoke('save_skill', { skill, originalName });
      refresh();
      flash('saved');
    } catch (error) {
      console.error('Failed to save skill:', error);
      flash('error');
      throw error;
    }
    if (originalName === null) {
      if (highlightTimer.current) clearTimeout(highlightTimer.current);
      setHighlighted(skill.name);
      highlightTimer.current = setTimeout(() => setHighlighted(null), HIGHLIGHT_MS);
    }
  };

  const act = async (action: Promise<null>, failure: string) => {
    try {
      await action;
      refresh();
    } catch (error) {
      console.error(failure, error);
      flash('error');
    }
  };

  const backToList = () => {
    setMode('list');
    setSelected(null);
    refresh();
  };

  // Custom providers do not count for the first half.
  const ready =
    LLM_PROVIDERS.some((provider) => isLlmUsable(config, provider.id)) && isLlmUsable(config, config.ai?.input_assistant?.provider);
  const assistantSkills = skills.filter((skill) => skill.scope === 'voice_assistant');
  const ordered = [
    ...assistantSkills.filter((skill) => skill.source === 'builtin'),
    ...assistantSkills.filter((skill) => skill.source === 'user'),
  ];

  return (
    <div className="skills-page">
      <div className="skills-status">
        <SaveStatusBanner status={status} />
      </div>
      {mode === 'list' ? (
        <>
          <header className="page-toolbar">
            <LibraryBackButton onClick={onNavigateLibrary} />
            <h2>{t('nav.ai')}</h2>
            <div className="page-toolbar-actions">
              <button type="button" className="button-primary" onClick={() => setMode('create')}>
                {t('common.add')}
              </button>
              <button
                type="button"
                className="button-secondary"
                title={t('ai.skills.openFolder')}
                aria-label={t('ai.skills.openFolder')}
                onClick={() =>
                  void invoke('open_skills_dir', { scope: 'voice_assistant' }).catch((error: unknown) =>
                    console.error('[InputAssistantFeature] failed to open skills dir:', error),
                  )
                }
              >
                <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
                  <path d="M1.5 3.5h4l1 1.5h6v6.5h-11z" fill="none" stroke="currentColor" />
                </svg>
              </button>
            </div>
          </header>
          <div className="skills-scroll">
            <p className="memory-intro">{t('ai.skills.subtitle')}</p>
            {!ready && <LlmWarningCard title={t('ai.skills.noAdvancedModel')} subtitle={t('ai.skills.inactive')} onAction={onNavigateToModel} />}
            <div ref={gridRef} className="skills-grid">
              {ordered.map((skill) => {
                const shown = displayed(skill);
                return (
                  <div
                    key={`${skill.source}:${skill.name}`}
                    role="button"
                    tabIndex={0}
                    data-skill-name={skill.name}
                    className={highlighted === skill.name ? 'skill-card highlighted' : 'skill-card'}
                    onClick={() => {
                      setSelected(skill);
                      setMode(skill.source === 'builtin' ? 'view' : 'edit');
                    }}
                    onKeyDown={(event) => {
                      if (event.key === 'Enter' && event.target === event.currentTarget) event.currentTarget.click();
                    }}
                  >
                    <div className="skill-card-head">
                      <strong className="skill-card-title">{shown.name}</strong>
                      <Switch
                        checked={skill.enabled}
                        label={`${t('skill.toggleAria')}: ${shown.name}`}
                        onChange={(enabled) => void act(invoke('toggle_skill', { name: skill.name, scope: skill.scope, enabled }), 'Failed to toggle skill:')}
                      />
                    </div>
                    {shown.description && <p className="skill-card-description">{shown.description}</p>}
                    <span className="skill-card-source">{skill.source === 'builtin' ? t('skill.sourceBuiltin') : t('skill.sourceUser')}</span>
                  </div>
                );
              })}
            </div>
          </div>
        </>
      ) : (
        <div className="skills-scroll">
          <SkillDetailPage
            key={`${mode}:${selected?.name ?? 'new'}`}
            mode={mode}
            skill={selected}
            skills={skills}
            onSave={save}
            onDelete={async (skill) => {
              await invoke('delete_skill', { name: skill.name, scope: skill.scope });
              refresh();
            }}
            onBack={backToList}
          />
        </div>
      )}
    </div>
  );
}
