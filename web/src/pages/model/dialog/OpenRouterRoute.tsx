import { useState } from 'react';
import { errorText, invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import { openRouterLabel, type OpenRouterEndpointInfo } from '../providers/llm-table';
import type { RouteMode } from './llm-form';

export interface EndpointCache {
  get: (model: string) => { status: 'loading' | 'loaded' | 'failed'; endpoints: OpenRouterEndpointInfo[]; error?: string } | undefined;
  load: (model: string) => Promise<OpenRouterEndpointInfo[]>;
}

// The endpoints of OpenRouter models, fetched once per model while the dialog is open.
export function useEndpointCache(): EndpointCache {
  const [entries, setEntries] = useState<Record<string, { status: 'loading' | 'loaded' | 'failed'; endpoints: OpenRouterEndpointInfo[]; error?: string }>>({});
  const load = async (model: string): Promise<OpenRouterEndpointInfo[]> => {
    const key = model.trim();
    const known = entries[key];
    if (known && known.status !== 'failed') return known.endpoints;
    setEntries((previous) => ({ ...previous, [key]: { status: 'loading', endpoints: [] } }));
    try {
      const endpoints = await invoke('list_openrouter_model_endpoints', { model: key });
      setEntries((previous) => ({ ...previous, [key]: { status: 'loaded', endpoints } }));
      return endpoints;
    } catch (error) {
      setEntries((previous) => ({ ...previous, [key]: { status: 'failed', endpoints: [], error: typeof error === 'string' ? error : errorText(error) } }));
      return [];
    }
  };
  return { get: (model) => entries[model.trim()], load };
}

// The route controls on an OpenRouter model card.
export function OpenRouterRoute({
  model,
  route,
  cache,
  onStore,
}: {
  model: string;
  route: { mode: RouteMode; tag: string };
  cache: EndpointCache;
  onStore: (mode: RouteMode, tag: string) => void;
}) {
  const entry = cache.get(model);
  const loading = entry?.status === 'loading';
  const endpoints = entry?.endpoints ?? [];
  const firstLabel =
    route.mode === 'auto' ? t('providerDialog.routeAuto')
      : loading ? t('providerDialog.routeLoading')
        : entry?.status === 'failed' ? t('providerDialog.routeFailed')
          : t('providerDialog.routeChoose');
  const changeMode = async (mode: RouteMode) => {
    if (mode === 'auto') return onStore('auto', '');
    if (route.tag) return onStore(mode, route.tag);
    const loaded = await cache.load(model);
    if (loaded[0]) onStore(mode, loaded[0].tag);
  };
  return (
    <div className="route-controls" onClick={(event) => event.stopPropagation()}>
      <span className="setting-row-hint">⇄ {t('providerDialog.route')}</span>
      <select aria-label={`${t('providerDialog.route')} ${model}`} value={route.mode} onChange={(event) => void changeMode(event.target.value as RouteMode)}>
        <option value="auto">{t('providerDialog.routeAuto')}</option>
        <option value="prefer">{t('providerDialog.routePrefer')}</option>
        <option value="only">{t('providerDialog.routeOnly')}</option>
      </select>
      <select aria-label={`${t('providerDialog.routeProvider')} ${model}`} disabled={loading} value={route.mode === 'auto' ? '' : route.tag}
        onMouseDown={() => void cache.load(model)} onFocus={() => void cache.load(model)}
        onChange={(event) => onStore(route.mode === 'auto' ? 'only' : route.mode, event.target.value)}>
        <option value="" disabled={route.mode !== 'auto'}>{firstLabel}</option>
        {route.tag && !endpoints.some((endpoint) => endpoint.tag === route.tag) && (
          <option value={route.tag}>{openRouterLabel({ tag: route.tag })}</option>
        )}
        {endpoints.map((endpoint) => <option key={endpoint.tag} value={endpoint.tag}>{openRouterLabel(endpoint)}</option>)}
      </select>
      {entry?.status === 'failed' && <span className="error-text">{entry.error || t('providerDialog.routeFailed')}</span>}
    </div>
  );
}
