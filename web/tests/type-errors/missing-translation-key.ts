import { t } from '../../src/i18n/translate';

// expect-error: the dictionary has no such text
t('common.saveAll');
