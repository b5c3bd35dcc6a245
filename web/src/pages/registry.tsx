import type { ComponentType } from 'react';
import { SignInDialog as WeChatSignIn } from '../account/SignInDialog';
import type { AppConfig, ConfigSetter, SaveConfig } from '../shell/config';
import type {
  AudioDevice,
  MemoryPosition,
  PageId,
  PageProps,
  PendingUpdate,
  SettingsSection,
  SidebarFavouritesProps,
  SignInDialogProps,
} from './page-props';
import { PageErrorBoundary } from './PageErrorBoundary';
import { ChatPage } from './chat/ChatPage';
import { HomePage } from './home/HomePage';
import { LibraryPage } from './library/LibraryPage';
import { SidebarFavourites as Favourites } from './library/SidebarFavourites';
import { MemoryCenter } from './memory/MemoryCenter';
import { ModelPage } from './model/ModelPage';
import { SkillsPage } from './skills/SkillsPage';
import { SettingsPage } from './settings/SettingsPage';

// The pages of the main window: each page's component and how its properties
// come from the shell.

// What the shell offers the pages.
export interface ShellServices {
  config: AppConfig;
  setConfig: ConfigSetter;
  saveConfig: SaveConfig;
  currentPage: PageId;
  showPage: (page: PageId) => void;
  openSettings: (section?: SettingsSection) => void;
  exitSettings: () => void;
  navigateMemory: (position: MemoryPosition) => void;
  openLogin: () => void;
  expireSession: () => void;
  openLibraryDir: () => void;
  audioDevices: AudioDevice[];
  refreshDevices: () => void;
  settingsRefresh: number;
  settingsSection: SettingsSection | null;
  updateBadge: boolean;
  pendingUpdate: PendingUpdate | null;
  dismissUpdateBadge: () => void;
  clearUpdate: () => void;
}

interface PageEntry<K extends PageId> {
  component: ComponentType<PageProps[K]>;
  props: (shell: ShellServices) => PageProps[K];
}

// The sign-in dialog, shown by the shell while it is open, and the sidebar's
// favourites, which follow the memory center's position.
export const SignInDialog: ComponentType<SignInDialogProps> = WeChatSignIn;
export const SidebarFavourites: ComponentType<SidebarFavouritesProps> = Favourites;

const configProps = (shell: ShellServices) => ({ config: shell.config, setConfig: shell.setConfig, onSave: shell.saveConfig });

export const PAGES: { [K in PageId]: PageEntry<K> } = {
  home: {
    component: HomePage,
    props: (shell) => ({
      ...configProps(shell),
      onboardingCompleted: true,
      onNavigateToSettings: () => shell.openSettings('hotkey'),
      onNavigateToLogin: shell.openLogin,
    }),
  },
  chat: {
    component: ChatPage,
    props: (shell) => ({
      ...configProps(shell),
      isActive: shell.currentPage === 'chat',
      onOpenKnowledgeNote: (itemId) => shell.navigateMemory({ view: 'topics', itemId }),
    }),
  },
  library: {
    component: LibraryPage,
    props: (shell) => ({
      ...configProps(shell),
      onNavigateMemory: shell.navigateMemory,
      onNavigateSkills: () => shell.showPage('ai'),
      onOpenLibraryDir: shell.openLibraryDir,
    }),
  },
  model: {
    component: ModelPage,
    props: (shell) => ({ ...configProps(shell), onNavigateToLogin: shell.openLogin }),
  },
  ai: {
    component: SkillsPage,
    props: (shell) => ({
      ...configProps(shell),
      isActive: shell.currentPage === 'ai',
      onNavigateToModel: () => shell.showPage('model'),
      onNavigateLibrary: () => shell.showPage('library'),
    }),
  },
  dictionary: {
    component: MemoryCenter,
    props: (shell) => ({
      ...configProps(shell),
      onNavigateToAi: () => shell.showPage('ai'),
      onNavigateToModel: () => shell.showPage('model'),
      onNavigateLibrary: () => shell.showPage('library'),
    }),
  },
  settings: {
    component: SettingsPage,
    props: (shell) => ({
      ...configProps(shell),
      isActive: shell.currentPage === 'settings',
      audioDevices: shell.audioDevices,
      onRefreshDevices: shell.refreshDevices,
      refreshTrigger: shell.settingsRefresh,
      initialSection: shell.settingsSection,
      showUpdateBadge: shell.updateBadge,
      pendingUpdate: shell.pendingUpdate,
      onUpdateBadgeDismiss: shell.dismissUpdateBadge,
      onClearUpdate: shell.clearUpdate,
      onNavigateToLogin: shell.openLogin,
      onAuthExpired: shell.expireSession,
      onExit: shell.exitSettings,
    }),
  },
};

// One page with its properties, behind its own error boundary: a page that
// fails to render shows its error in place and leaves the frame and the other
// pages working.
// K ties the page's entry to its properties.
// eslint-disable-next-line @typescript-eslint/no-unnecessary-type-parameters
export function RegisteredPage<K extends PageId>({ page, shell }: { page: K; shell: ShellServices }) {
  const entry: PageEntry<K> = PAGES[page];
  const Component = entry.component;
  return (
    <PageErrorBoundary page={page}>
      <Component {...entry.props(shell)} />
    </PageErrorBoundary>
  );
}
