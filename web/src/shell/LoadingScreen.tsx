import { useEffect } from 'react';
import { t } from '../i18n/translate';
import logo from '../assets/logo.png';

export interface LoadingScreenProps {
  errorMessage?: string;
  errorDescription?: string;
  onRetry?: () => void;
  onRepair?: () => void;
  isRepairing?: boolean;
}

export function LoadingScreen({ errorMessage, errorDescription, onRetry, onRepair, isRepairing = false }: LoadingScreenProps) {
  useEffect(() => {
    console.log('[LoadingScreen] Component mounted');
    console.log('[LoadingScreen] LoadingScreen is visible now');
    return () => console.log('[LoadingScreen] Component unmounting');
  }, []);

  const hasActions = Boolean(errorMessage) && Boolean(onRetry || onRepair);
  return (
    <div className="loading-screen">
      <img className="loading-screen-logo" src={logo} alt="Logo" />
      <p className={errorMessage ? 'loading-screen-message loading-screen-error' : 'loading-screen-message'}>
        {errorMessage || t('common.loading')}
      </p>
      {errorDescription && <p className="loading-screen-description">{errorDescription}</p>}
      {hasActions && (
        <div className="loading-screen-actions">
          {onRetry && (
            <button type="button" className="button-secondary" onClick={onRetry} disabled={isRepairing}>
              {t('common.reload')}
            </button>
          )}
          {onRepair && (
            <button type="button" className="button-primary" onClick={onRepair} disabled={isRepairing}>
              {isRepairing ? t('common.repairingConfig') : t('common.repairConfig')}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
