import { Component, type ErrorInfo, type ReactNode } from 'react';
import { t } from '../i18n/translate';

interface Props {
  page: string;
  children: ReactNode;
}

// Catches what one page throws while it renders: the page shows the failure
// and a retry, which renders it afresh.
export class PageErrorBoundary extends Component<Props, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`[App] Page ${this.props.page} failed to render:`, error, info.componentStack);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="page-error" role="alert">
        <p>{t('common.pageError')}</p>
        <button type="button" className="button-secondary" onClick={() => this.setState({ failed: false })}>
          {t('common.retry')}
        </button>
      </div>
    );
  }
}
