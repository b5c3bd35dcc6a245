import type { TotalRecallLearningCandidate } from '../../../bridge/native.generated';
import { t, type TranslationKey } from '../../../i18n/translate';

const KNOWLEDGE_TYPES = new Set(['knowledge_note', 'knowledge_candidate', 'project_knowledge']);

export interface CandidateGroup {
  title: TranslationKey;
  candidates: TotalRecallLearningCandidate[];
}

// What this learning round wrote: the dictionary group, then the knowledge group, without empty ones.
export function appliedGroups(candidates: TotalRecallLearningCandidate[]): CandidateGroup[] {
  const applied = candidates.filter((candidate) => candidate.status === 'applied');
  const groups: CandidateGroup[] = [
    { title: 'home.totalRecall.group.dictionary', candidates: applied.filter((candidate) => candidate.type === 'dictionary') },
    { title: 'home.totalRecall.group.knowledge', candidates: applied.filter((candidate) => KNOWLEDGE_TYPES.has(candidate.type)) },
  ];
  return groups.filter((group) => group.candidates.length > 0);
}

// "memory://notes/Project.MD" -> "Project".
function documentName(target: string): string {
  const path = target.replace(/^memory:\/\//, '');
  const last = path.split('/').filter((segment) => segment !== '').pop() ?? '';
  return last.replace(/\.md$/i, '');
}

export function candidateTitle(candidate: TotalRecallLearningCandidate): string {
  if (KNOWLEDGE_TYPES.has(candidate.type)) {
    const title = candidate.title?.trim() || documentName(candidate.target_document ?? '');
    if (title) return title;
  }
  const first = [candidate.normalized_value, candidate.claim, candidate.subject].find((value) => value?.trim());
  return first?.trim() ?? t('home.totalRecall.candidate.untitled');
}

const RULE = /^(.+?)\s*(?:→|->|=>)\s*(.+)$/;

export function dictionaryRules(value: string): { from: string; to: string }[] {
  return value.split('、').flatMap((part) => {
    const match = RULE.exec(part.trim());
    const from = match?.[1]?.trim() ?? '';
    const to = match?.[2]?.trim() ?? '';
    return from && to ? [{ from, to }] : [];
  });
}

export function candidateDescription(candidate: TotalRecallLearningCandidate): string | null {
  if (candidate.type === 'dictionary') {
    const rules = dictionaryRules(candidate.normalized_value ?? '');
    if (rules.length === 1) return t('home.totalRecall.candidate.dictionaryRule', rules[0]);
    if (rules.length > 1) return t('home.totalRecall.candidate.dictionaryRules', { count: rules.length });
    return t('home.totalRecall.candidate.dictionaryUpdated');
  }
  if (!KNOWLEDGE_TYPES.has(candidate.type)) return null;
  if (candidate.section_title) return t('home.totalRecall.candidate.sectionUpdated', { section: candidate.section_title });
  if (candidate.claim === 'replace') return t('home.totalRecall.candidate.knowledgeReplaced');
  return t('home.totalRecall.candidate.knowledgeAdded');
}

const STATUS_BADGES: Record<string, TranslationKey> = {
  applied: 'home.totalRecall.candidateStatus.applied',
  duplicate: 'home.totalRecall.candidateStatus.duplicate',
  stable: 'home.totalRecall.candidateStatus.stable',
  reinforcing: 'home.totalRecall.candidateStatus.reinforcing',
  pending: 'home.totalRecall.candidateStatus.pending',
  faded: 'home.totalRecall.candidateStatus.faded',
  suppressed: 'home.totalRecall.candidateStatus.suppressed',
  rejected: 'home.totalRecall.candidateStatus.rejected',
  impression: 'home.totalRecall.candidateStatus.impression',
};

export function candidateBadge(status: string | undefined): string {
  if (!status) return t('home.totalRecall.candidateStatus.candidate');
  const key = STATUS_BADGES[status];
  return key ? t(key) : status;
}
