import type { SkillEntry } from '../../bridge/native.generated';
import { t } from '../../i18n/translate';
import { isValidName } from '../memory/shared/input-attributes';

// How the skill detail page turns its inputs into the skill it saves.

export type SkillMode = 'create' | 'edit' | 'view';

export interface SkillInputs {
  name: string;
  description: string;
  content: string;
}

export type SkillBuild = { kind: 'nothing' } | { kind: 'error'; message: string } | { kind: 'skill'; skill: SkillEntry };

// "未命名技能", or the first numbered variant no other voice-assistant skill has.
export function untitledName(taken: Set<string>): string {
  const base = t('skill.untitled');
  if (!taken.has(base)) return base;
  for (let number = 2; ; number++) {
    const candidate = `${base} ${number}`;
    if (!taken.has(candidate)) return candidate;
  }
}

export function buildSkill(
  mode: SkillMode,
  inputs: SkillInputs,
  skills: SkillEntry[],
  original: SkillEntry | null,
): SkillBuild {
  const name = inputs.name.trim();
  const description = inputs.description.trim();
  const content = inputs.content.trim();
  if (mode === 'create' && !name && !description && !content) return { kind: 'nothing' };
  const others = skills.filter((skill) => skill.scope === 'voice_assistant' && skill.name !== original?.name);
  const finalName = name || untitledName(new Set(others.map((skill) => skill.name)));
  if (!isValidName(finalName)) return { kind: 'error', message: t('skill.nameInvalidChars') };
  if (others.some((skill) => skill.source === 'builtin' && skill.name === finalName)) {
    return { kind: 'error', message: t('skill.nameBuiltinConflict') };
  }
  return {
    kind: 'skill',
    skill: {
      name: finalName,
      description: description || t('skill.newDesc'),
      content: content || t('skill.newInstruction'),
      scope: 'voice_assistant',
      enabled: original?.enabled ?? false,
      source: 'user',
    },
  };
}

export function saveFailureMessage(error: string): string {
  if (error.includes('内置技能') || error.includes('built-in')) return t('skill.nameBuiltinConflict');
  if (error.includes('already exists')) return t('skill.nameDuplicate');
  return t('skill.saveFailed');
}

export const URL_DIRECT_SKILL = '打开网站';

// The name and description a skill is shown with; commands keep the stored name.
export function displayed(skill: SkillEntry): { name: string; description: string } {
  if (skill.source === 'builtin' && skill.scope === 'voice_assistant' && skill.name === URL_DIRECT_SKILL) {
    return { name: t('ai.skills.urlDirectTitle'), description: t('ai.skills.urlDirectDescription') };
  }
  return { name: skill.name, description: skill.description };
}
